#ifndef MAIN_FORM_STYLE_SHEETS_H
#define MAIN_FORM_STYLE_SHEETS_H

// Colours, borders and radii of the main window, set once by Ui_MainWindow::setupUi.
namespace main_form {

extern const char* const STYLE_WINDOW;
extern const char* const STYLE_TAB_WIDGET;
extern const char* const STYLE_COMBO_BOX;
extern const char* const STYLE_LINE_EDIT;
extern const char* const STYLE_TOOL_BUTTON;
extern const char* const STYLE_PRIMARY_BUTTON;
extern const char* const STYLE_SECONDARY_BUTTON;
extern const char* const STYLE_SPIN_BOX;
extern const char* const STYLE_TRANSPARENT;
extern const char* const STYLE_SLIDER;
extern const char* const STYLE_CONTACT_TEXT;

}  // namespace main_form

#endif  // MAIN_FORM_STYLE_SHEETS_H
