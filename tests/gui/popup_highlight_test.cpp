// The highlighted item of a drop-down stays readable under the window's sheet.
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QTest>

#include "mainform_fixture.h"

TEST_F(MainFormTest, HighlightedDropDownItemIsReadable) {
    MainForm& f = makeForm();
    f.show();
    // The window's own combo boxes, and one like those of its file dialogs (no sheet of its own).
    auto* plain = new QComboBox(f.centralwidget);
    plain->addItems({"one", "two", "three"});
    for (QComboBox* combo : {f.cb_onepicconv_format, f.cb_batchpicconv_tarformat, plain}) {
        combo->showPopup();
        QAbstractItemView* view = combo->view();
        const QModelIndex item = combo->model()->index(2, 0);
        view->setCurrentIndex(item);
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }, 60000));
        const QImage shot = view->viewport()->grab().toImage();
        const QRect row = view->visualRect(item);
        // Count the pixels of the row that differ clearly from its background:
        // the item's text must stand out.
        const QColor background = shot.pixelColor(row.left() + 1, row.center().y());
        int contrasting = 0;
        for (int y = row.top(); y <= row.bottom(); ++y)
            for (int x = row.left(); x <= row.right(); ++x) {
                const QColor c = shot.pixelColor(x, y);
                if (std::abs(c.lightness() - background.lightness()) > 100) ++contrasting;
            }
        EXPECT_EQ(background.name(), QString("#1d6978")) << combo->objectName().toStdString();
        EXPECT_GT(contrasting, 10) << combo->objectName().toStdString();
        combo->hidePopup();
    }
}
