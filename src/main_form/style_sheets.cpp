/*
 * Qt style sheets for the main window, each set by setupUi on one widget. Sheets cascade: the
 * window's sheet reaches every child, and a child's own sheet wins where both set a property.
 * Sheets with selectors style only widgets of that class in the subtree; the bare declaration
 * lists are for the widget they are set on. The teal #1d6978 and the border grey #dfe1e5 recur
 * across several sheets, so a colour change means editing each of them.
 */
#include "main_form/style_sheets.h"

namespace main_form {

// The first rule reaches every widget below the window, the drop-downs of
// the window and of its file dialogs included. Those draw their highlighted
// item in the colours of the combo box's rules, which would be white on white:
// the second rule gives them a selection colour of their own.
const char* const STYLE_WINDOW =
    "* {\n"
    "    background-color: #f1f5f7;\n"
    "}\n"
    "QComboBox {\n"
    "    selection-background-color: #1d6978;\n"
    "    selection-color: #ffffff;\n"
    "}";

// Tabs sit at the top; the rules for the other positions are kept so that the
// sheet still looks right if the tab position ever changes.
const char* const STYLE_TAB_WIDGET =
    "QTabWidget::pane {\n"
    "    border: 1px solid #c2d1d7;\n"
    "    background: #ffffff;\n"
    "}\n"
    "QTabWidget::tab-bar:top {\n"
    "    top: 1px;\n"
    "}\n"
    "QTabWidget::tab-bar:bottom {\n"
    "    bottom: 1px;\n"
    "}\n"
    "QTabWidget::tab-bar:left {\n"
    "    right: 1px;\n"
    "}\n"
    "QTabWidget::tab-bar:right {\n"
    "    left: 1px;\n"
    "}\n"
    "QTabBar::tab {\n"
    "    border: 1px solid #c2d1d7;\n"
    "    border-top-left-radius:8px;\n"
    "    border-top-right-radius:8px;\n"
    "}\n"
    "QTabBar::tab:selected {\n"
    "    background: #f2f5f6;\n"
    "}\n"
    "QTabBar::tab:!selected {\n"
    "    background: #d1dde0;\n"
    "}\n"
    "QTabBar::tab:!selected:hover {\n"
    "    background: #c5d5db;\n"
    "}\n"
    "QTabBar::tab:top:!selected {\n"
    "    margin-top: 3px;\n"
    "}\n"
    "QTabBar::tab:bottom:!selected {\n"
    "    margin-bottom: 3px;\n"
    "}\n"
    "QTabBar::tab:top, QTabBar::tab:bottom {\n"
    "    min-width: 8ex;\n"
    "    margin-right: -1px;\n"
    "    padding: 5px 10px 5px 10px;\n"
    "}\n"
    "QTabBar::tab:top:selected {\n"
    "    border-bottom-color: none;\n"
    "}\n"
    "QTabBar::tab:bottom:selected {\n"
    "    border-top-color: none;\n"
    "}\n"
    "QTabBar::tab:top:last, QTabBar::tab:bottom:last,\n"
    "QTabBar::tab:top:only-one, QTabBar::tab:bottom:only-one {\n"
    "    margin-right: 0;\n"
    "}\n"
    "QTabBar::tab:left:!selected {\n"
    "    margin-right: 3px;\n"
    "}\n"
    "QTabBar::tab:right:!selected {\n"
    "    margin-left: 3px;\n"
    "}\n"
    "QTabBar::tab:left, QTabBar::tab:right {\n"
    "    min-height: 8ex;\n"
    "    margin-bottom: -1px;\n"
    "    padding: 10px 5px 10px 5px;\n"
    "}\n"
    "QTabBar::tab:left:selected {\n"
    "    border-left-color: none;\n"
    "}\n"
    "QTabBar::tab:right:selected {\n"
    "    border-right-color: none;\n"
    "}\n"
    "QTabBar::tab:left:last, QTabBar::tab:right:last,\n"
    "QTabBar::tab:left:only-one, QTabBar::tab:right:only-one {\n"
    "    margin-bottom: 0;\n"
    "}";

// The 10px radius rounds the 30px-high combo boxes; the window's QComboBox rule still adds the
// selection colours on top of this sheet.
const char* const STYLE_COMBO_BOX =
    "QComboBox {\n"
    "    border: 1px solid #dfe1e5;\n"
    "    border-radius: 10px;\n"
    "    background:#ffffff;\n"
    "}";

// font-size here decides the text size of the path and address edits, which get a font family but
// no size in setupUi.
const char* const STYLE_LINE_EDIT =
    "QLineEdit {\n"
    "    background-color: #ffffff;\n"
    "    color: #333333;\n"
    "    font-size: 14px;\n"
    "    border: 1px solid #dfe1e5;\n"
    "    border-radius: 10px;\n"
    "    padding: 5px;\n"
    "}\n"
    "QLineEdit:focus {\n"
    "    border-color: #cacaca;\n"
    "}";

// Used on the select and save buttons; hover and pressed move the background only slightly away
// from #fefefe.
const char* const STYLE_TOOL_BUTTON =
    "QToolButton {\n"
    "    background-color: #fefefe;\n"
    "    color: #333333;\n"
    "    border: 1px solid #dfe1e5;\n"
    "    border-radius: 8px;\n"
    "}\n"
    "QToolButton:hover {\n"
    "    background-color: #fafbfb;\n"
    "}\n"
    "QToolButton:pressed {\n"
    "    background-color: #fafbfc;\n"
    "}";

// border 0px drops the frame so the button is solid teal; hover and then pressed each make it
// lighter than the state before.
const char* const STYLE_PRIMARY_BUTTON =
    "QPushButton {\n"
    "    background-color: #1d6978;\n"
    "    color: #ffffff;\n"
    "    border: 0px solid #dcdcdc;\n"
    "    border-radius: 8px;\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background-color: #337886;\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background-color: #498693;\n"
    "}";

// The light look of the select buttons, for push buttons.
const char* const STYLE_SECONDARY_BUTTON =
    "QPushButton {\n"
    "    background-color: #fefefe;\n"
    "    color: #333333;\n"
    "    border: 1px solid #dfe1e5;\n"
    "    border-radius: 8px;\n"
    "}\n"
    "QPushButton:hover {\n"
    "    background-color: #fafbfb;\n"
    "}\n"
    "QPushButton:pressed {\n"
    "    background-color: #fafbfc;\n"
    "}";

// Bare declarations, set on both the integer and the decimal spin boxes; the 4px radius is smaller
// than the 10px of the edits and combo boxes.
const char* const STYLE_SPIN_BOX =
    "border: 1px solid #dfe1e5;\n"
    "border-radius: 4px;\n"
    "background:#ffffff;";

// For the quality labels beside the slider; it overrides the window's catch-all background so the
// page shows through them.
const char* const STYLE_TRANSPARENT =
    "background:transparent;";

// Only horizontal subcontrols are styled, which matches both sliders. The handle's -10px vertical
// margin lets the 25px handle reach past the 2px groove, and sub-page fills the groove left of the
// handle in teal.
const char* const STYLE_SLIDER =
    "QSlider {\n"
    "    background: transparent;\n"
    "}\n"
    "QSlider::groove:horizontal {\n"
    "    border: 0px;\n"
    "    background: #8b8b8b;\n"
    "    height: 2px;\n"
    "    border-radius: 2px;\n"
    "}\n"
    "QSlider::handle:horizontal {\n"
    "    background: #1d6978;\n"
    "    border: 1px solid #eceded;\n"
    "    width: 10px;\n"
    "    height: 25px;\n"
    "    border-radius: 7px;\n"
    "    margin: -10px 0;\n"
    "}\n"
    "QSlider::sub-page:horizontal {\n"
    "    background: #1d6978;\n"
    "    border-radius: 2px;\n"
    "}";

// Bare declarations for the read-only contact text, with the same border grey and 10px radius as
// the edits.
const char* const STYLE_CONTACT_TEXT =
    "color: #000000;\n"
    "background: #ffffff;\n"
    "border-radius:10px;\n"
    "border:1px solid #dfe1e5;";

}  // namespace main_form
