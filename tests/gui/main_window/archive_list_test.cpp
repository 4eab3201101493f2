// The archive list: the "..." rule as a function of text widths, the selection operations,
// how a selected row and the focus are drawn, and that a change of focus or selection
// repaints whole rows.
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPaintEvent>
#include <QTest>

#include "gui/main_window/archive_list_ctrl.h"
#include "gui/main_window/archive_list_delegate.h"

using vs::gui::ArchiveListCtrl;
using vs::gui::FitCellText;

namespace {

// Every character 10 pixels wide, so "..." is 30.
int TenPerCharacter(const QString& text) {
    return 10 * static_cast<int>(text.size());
}

ArchiveListCtrl* ListWithRows(int rows, QWidget* parent = nullptr) {
    auto* list = new ArchiveListCtrl(parent);
    list->setColumnCount(5);
    const int widths[] = {70, 110, 110, 48, 400};
    for (int c = 0; c < 5; ++c) {
        list->header()->resizeSection(c, widths[c]);
    }
    for (int r = 0; r < rows; ++r) {
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < 5; ++c) {
            item->setText(c, QStringLiteral("r%1c%2").arg(r).arg(c));
        }
        list->addTopLevelItem(item);
    }
    return list;
}

// Whether `region` covers all of `rect` (QRegion::contains only asks for an overlap).
bool Covers(const QRegion& region, const QRect& rect) {
    return (QRegion(rect) - region).isEmpty();
}

// The regions a widget was asked to repaint.
class PaintRecorder : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

}  // namespace

class ArchiveListTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void FitsOrShortens_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("available");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("narrower than the room stays") << "abcd" << 41 << "abcd";
        QTest::newRow("exactly as wide as the room is shortened") << "abcd" << 40 << "a...";
        QTest::newRow("shortened until text and dots fit") << "abcdefgh" << 60 << "abc...";
        QTest::newRow("one character is always kept") << "abcdefgh" << 5 << "a...";
        QTest::newRow("a one-character text that does not fit") << "W" << 10 << "W...";
        QTest::newRow("an empty text fits any room") << "" << 1 << "";
    }
    void FitsOrShortens() {
        QFETCH(QString, text);
        QFETCH(int, available);
        QFETCH(QString, drawn);
        QCOMPARE(FitCellText(text, available, TenPerCharacter), drawn);
    }

    void LongDescriptionFitsItsColumnWithTheDots() {
        const QFontMetrics metrics(QApplication::font());
        const auto width = [&](const QString& t) { return metrics.horizontalAdvance(t); };
        const QString description(40, QLatin1Char('W'));
        const int available = 400 - vs::gui::kFitMargin;
        if (width(description) < available) {
            QSKIP("the font is too narrow for a 40-character description to overflow");
        }
        const QString drawn = FitCellText(description, available, width);
        QVERIFY(drawn.endsWith(QStringLiteral("...")));
        QVERIFY(width(drawn) <= available);
    }

    void SelectionOperations() {
        std::unique_ptr<ArchiveListCtrl> empty(ListWithRows(0));
        QVERIFY(empty->DeselectAll());

        std::unique_ptr<ArchiveListCtrl> list(ListWithRows(8));
        list->topLevelItem(2)->setSelected(true);
        list->topLevelItem(5)->setSelected(true);
        for (int row = -1; row <= 8; ++row) {
            QCOMPARE(list->IsSelected(row), row == 2 || row == 5);
        }
        QVERIFY(list->DeselectAll());
        for (int row = 0; row < 8; ++row) {
            QVERIFY(!list->IsSelected(row));
        }
    }

    // Row 1 selected, row 0 not: every cell of row 1 has the highlight behind it, and the
    // icon is blended half with the highlight.
    void SelectedRowDrawsInHighlightColours() {
        std::unique_ptr<ArchiveListCtrl> list(ListWithRows(3));
        QPalette palette = list->palette();
        palette.setColor(QPalette::Base, Qt::white);
        palette.setColor(QPalette::Text, Qt::black);
        palette.setColor(QPalette::Highlight, QColor(0, 0, 255));
        palette.setColor(QPalette::HighlightedText, Qt::white);
        list->setPalette(palette);
        list->resize(900, 200);
        list->topLevelItem(1)->setSelected(true);
        list->setFocusPolicy(Qt::NoFocus);  // no focus frame over the cells
        list->show();
        QVERIFY(QTest::qWaitForWindowExposed(list.get()));

        const QImage image = list->viewport()->grab().toImage();
        const qreal ratio = image.devicePixelRatio();
        const auto pixel = [&](int x, int y) {
            return image.pixelColor(int(x * ratio), int(y * ratio));
        };
        for (int c = 0; c < 5; ++c) {
            const QRect selected = list->visualRect(list->model()->index(1, c));
            const QRect plain = list->visualRect(list->model()->index(0, c));
            // Near the cell's right edge: background, never text.
            QCOMPARE(pixel(selected.right() - 4, selected.center().y()), QColor(0, 0, 255));
            QCOMPARE(pixel(plain.right() - 4, plain.center().y()), QColor(Qt::white));
        }
        // The icon's white paper: pure white on a plain row, half blue when selected.
        const QRect iconRow = list->visualRect(list->model()->index(1, 0));
        const QRect plainRow = list->visualRect(list->model()->index(0, 0));
        QCOMPARE(pixel(plainRow.left() + 12, plainRow.top() + 13), QColor(Qt::white));
        const QColor blended = pixel(iconRow.left() + 12, iconRow.top() + 13);
        QVERIFY2(qAbs(blended.red() - 128) <= 2 && blended.blue() == 255,
                 qPrintable(blended.name()));
    }

    // Moving through the rows with the keyboard, and the list losing the focus, repaint the
    // rows whose focus or selection changed across all their cells: otherwise the focus frame
    // covers the first cell only and the row left keeps its old fill in the others.
    void FocusAndSelectionChangesRepaintWholeRows() {
        QWidget window;
        auto* list = ListWithRows(4, &window);
        auto* other = new QWidget(&window);
        other->setFocusPolicy(Qt::StrongFocus);
        list->resize(900, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        list->setFocus();
        list->setCurrentItem(list->topLevelItem(1));
        QTRY_VERIFY(list->hasFocus());
        QTest::qWait(50);

        const auto wholeRow = [&](int row) {
            const QRect first = list->visualRect(list->model()->index(row, 0));
            return QRect(0, first.top(), list->header()->length(), first.height());
        };
        PaintRecorder recorder;
        list->viewport()->installEventFilter(&recorder);
        // Down moves focus and selection, Ctrl+Down the focus alone.
        for (const Qt::KeyboardModifier modifier : {Qt::NoModifier, Qt::ControlModifier}) {
            const int from = list->currentIndex().row();
            recorder.painted = QRegion();
            QTest::keyClick(list, Qt::Key_Down, modifier);
            QTRY_VERIFY(!recorder.painted.isEmpty());
            QTest::qWait(50);
            for (const int row : {from, from + 1}) {
                QVERIFY2(Covers(recorder.painted, wholeRow(row)),
                         qPrintable(QStringLiteral("row %1, modifier %2").arg(row).arg(modifier)));
            }
        }

        recorder.painted = QRegion();
        other->setFocus();
        QTRY_VERIFY(!list->hasFocus());
        QTRY_VERIFY(Covers(recorder.painted, wholeRow(3)));
    }

    void FocusRectangleStartsPastTheIconStrip() {
        std::unique_ptr<ArchiveListCtrl> list(ListWithRows(3));
        const QRect row = list->visualRect(list->model()->index(2, 0));
        const QRect focus = list->FocusRect(2);
        QCOMPARE(focus.left(), row.left() + 16);
        QCOMPARE(focus.width(), 70 + 110 + 110 + 48 + 400 - 16);
        QCOMPARE(focus.top(), row.top());
        QCOMPARE(focus.bottom(), row.bottom());
    }
};

QTEST_MAIN(ArchiveListTest)
#include "archive_list_test.moc"
