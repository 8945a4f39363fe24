/*
 * Tests the thumbnail options dialog and how it edits the settings while it is open. Each test
 * gets a fresh environment, with XDG_DATA_HOME pointed into it so the folder menu entry is written
 * under the test root. The dialog writes each change to the ini file at once. The tests check that
 * Cancel, the close box and Esc bring the file back byte for byte with no backup left, and that OK
 * keeps the changes. ExecuteOptions, driven through RunOptions, reports whether the thumbnail size
 * changed. Other tests cover clamping of typed numbers, the cache folder choice, the folder menu
 * entry and its Exec quoting, Restore defaults, and how the sample cell is painted.
 */
#include "ui/UiTestSupport.h"

#include "settings/Settings.h"
#include "settings/TextFile.h"
#include "support/EnvVar.h"
#include "ui/ThumbGrid.h"
#include "ui/dialogs/FolderMenuEntry.h"
#include "ui/dialogs/ThumbnailOptions.h"
#include "util/ZpLowUtils.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

namespace {

QByteArray IniBytes() {
    // The read's success is not checked; callers only compare the bytes they get.
    QByteArray bytes;
    ReadWholeFile(Settings().IniFileName(), bytes);
    return bytes;
}

int SizeIndex(int side) {
    // Maps a thumbnail side to its entry in the size box, taking the entries to rise in steps of
    // 50 from 50: 300 gives 5, 100 gives 1.
    return side / 50 - 1;
}

// Runs ExecuteOptions and, once the dialog is up, lets act drive it.
bool RunOptions(bool& changed, const std::function<void(TfmThumbnailOptions&)>& act) {
    // As with a file dialog, the zero-delay timer fires inside the dialog's modal loop, so act
    // runs while ExecuteOptions is still waiting.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<TfmThumbnailOptions*>(QApplication::activeModalWidget());
        QVERIFY(dialog);
        act(*dialog);
    });
    // ExecuteOptions returns true for OK and false for Cancel, and sets changed as the size test
    // checks.
    return ExecuteOptions(changed);
}

} // namespace

class TestOptions : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        // Holds XDG_DATA_HOME for the test's duration; cleanup releases it before the environment,
        // the reverse of the order here.
        fDataHome =
            std::make_unique<TEnvVar>("XDG_DATA_HOME", (fEnv->Root() + QStringLiteral("share")).toUtf8());
    }
    void cleanup() {
        fDataHome.reset();
        fEnv.reset();
    }

    void cancelBringsTheFileBackByteForByte_data() {
        QTest::addColumn<bool>("edit");
        QTest::addColumn<QString>("close");
        QTest::newRow("at once, Cancel") << false << "cancel";
        QTest::newRow("after edits, Cancel") << true << "cancel";
        QTest::newRow("after edits, close box") << true << "closebox";
        QTest::newRow("after edits, Esc") << true << "esc";
    }
    void cancelBringsTheFileBackByteForByte() {
        QFETCH(bool, edit);
        QFETCH(QString, close);
        // A hand-edited file with a value out of range and a size not in the list.
        Settings().SetGAP(40);
        Settings().SetBMP_WIDTH(123);
        const QByteArray before = IniBytes();
        QVERIFY(!before.isEmpty());
        {
            TfmThumbnailOptions dialog;
            dialog.show();
            // 123 matches no entry in the size box, so nothing is selected.
            QCOMPARE(dialog.cbThumbSize->currentIndex(), -1);
            if (edit) {
                dialog.cbThumbSize->setCurrentIndex(SizeIndex(300));
                dialog.cbColumnCount->setCurrentIndex(4);
                dialog.rbNever->click();
                dialog.rbResize3->click();
                dialog.cbRotateImage->click();
                // Restore defaults writes at once: GAP drops to 5 and the file's bytes already
                // differ.
                dialog.btDefaultSettings->click();
                QCOMPARE(Settings().GAP(), 5);
                QVERIFY(IniBytes() != before);
            }
            if (close == "closebox")
                dialog.close();
            else if (close == "esc")
                QTest::keyClick(dialog.PageControl, Qt::Key_Escape);
            else
                dialog.btCancel->click();
            QVERIFY(!dialog.isVisible());
        }
        // However the dialog is closed without OK, the file is restored exactly, no backup file
        // remains, and the in-memory values are back too.
        QCOMPARE(IniBytes(), before);
        QVERIFY(!QFile::exists(Settings().IniFileNameBackup()));
        QCOMPARE(Settings().GAP(), 40);
        QCOMPARE(Settings().BMP_WIDTH(), 123);
    }

    // Whatever is typed is stored at once through the setter; leaving the box shows what was stored.
    void typedNumbersAreClampedAtOnce_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("stored");
        // Gap accepts 3 to 100; a cleared box stores the minimum.
        QTest::newRow("frame 2") << "gap"
                                 << "2" << 3;
        QTest::newRow("frame 45") << "gap"
                                  << "45" << 45;
        QTest::newRow("frame 500") << "gap"
                                   << "500" << 100;
        QTest::newRow("frame cleared") << "gap"
                                       << "" << 3;
        // Column width accepts 10 to 4000, so -7 stores 10.
        QTest::newRow("column 5000") << "column"
                                     << "5000" << 4000;
        QTest::newRow("column -7") << "column"
                                   << "-7" << 10;
        // Recent count accepts 0 to 1000, so 0 is kept.
        QTest::newRow("recent 2000") << "recent"
                                     << "2000" << 1000;
        QTest::newRow("recent 0") << "recent"
                                  << "0" << 0;
    }
    void typedNumbersAreClampedAtOnce() {
        QFETCH(QString, box);
        QFETCH(QString, typed);
        QFETCH(int, stored);
        TfmThumbnailOptions dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        TSettingSpinBox* spin = box == "gap"      ? dialog.seGap
                                : box == "column" ? dialog.seTEXT_COL_WIDTH
                                                  : dialog.seRecent;
        auto value = [&] {
            return box == "gap"      ? Settings().GAP()
                   : box == "column" ? Settings().TEXT_COL_WIDTH()
                                     : Settings().RecentCount();
        };
        // Gap and column width sit on the first page, the recent count on the program options
        // page.
        if (box != "recent")
            dialog.PageControl->setCurrentIndex(0);
        else
            dialog.PageControl->setCurrentWidget(dialog.tsProgramOptions);
        spin->setFocus();
        spin->selectAll();
        // The old text is deleted first so that the typed text replaces it.
        QTest::keyClick(spin, Qt::Key_Delete);
        QTest::keyClicks(spin, typed);
        // The clamped value is already stored while the box still shows what was typed; Return
        // then makes the box show the stored value.
        QCOMPARE(value(), stored);
        QCOMPARE(spin->text(), typed);
        QTest::keyClick(spin, Qt::Key_Return);
        QCOMPARE(spin->value(), stored);
        QVERIFY(dialog.isVisible()); // Enter confirms the number, not the dialog
        if (box != "recent")
            QCOMPARE(dialog.DrawGrid->size(), QSize(Settings().GridColWidth(), Settings().GridRowHeight()));
        // The arrows stay inside the range.
        spin->stepBy(100000);
        QCOMPARE(value(), box == "gap" ? 100 : box == "column" ? 4000 : 1000);
        QCOMPARE(spin->value(), value());
        dialog.btOK->click();
    }

    void okTellsWhetherTheThumbnailSizeChanged_data() {
        QTest::addColumn<QList<int>>("sizes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<int>("width");
        // sizeChanged starts as the opposite of the expected value, so the check proves
        // ExecuteOptions wrote it. A size changed and set back counts as unchanged, and the width
        // falls back to 200 where nothing is kept.
        QTest::newRow("300 x 300, OK") << QList<int>{300} << true << true << 300;
        QTest::newRow("300 x 300 and back, OK") << QList<int>{300, 200} << true << false << 200;
        QTest::newRow("300 x 300, Cancel") << QList<int>{300} << false << false << 200;
        QTest::newRow("nothing, OK") << QList<int>{} << true << false << 200;
    }
    void okTellsWhetherTheThumbnailSizeChanged() {
        QFETCH(QList<int>, sizes);
        QFETCH(bool, ok);
        QFETCH(bool, changed);
        QFETCH(int, width);
        bool sizeChanged = !changed;
        const bool result = RunOptions(sizeChanged, [&](TfmThumbnailOptions& dialog) {
            for (int side : sizes) {
                dialog.cbThumbSize->setCurrentIndex(SizeIndex(side));
                // One choice in the size box sets width and height together.
                QCOMPARE(Settings().BMP_WIDTH(), side);
                QCOMPARE(Settings().BMP_HEIGHT(), side);
            }
            (ok ? dialog.btOK : dialog.btCancel)->click();
        });
        QCOMPARE(result, ok);
        QCOMPARE(sizeChanged, changed);
        QCOMPARE(Settings().BMP_WIDTH(), width);
        QVERIFY(!QFile::exists(Settings().IniFileNameBackup()));
        if (ok)
            QVERIFY(QFileInfo(Settings().FolderThumbsRoot() + QStringLiteral("T800_800")).isDir());
    }

    void folderMenuEntryIsWrittenAtOnceAndKeptOnCancel() {
        const QString entry = FolderMenuEntryFile();
        // The entry lies under the XDG_DATA_HOME set in init.
        QVERIFY(entry.startsWith(fEnv->Root() + QStringLiteral("share/applications/")));
        {
            TfmThumbnailOptions dialog;
            QVERIFY(!dialog.cbContextMenu->isChecked());
            // The entry file is written on the click, not on OK, and Cancel does not remove it.
            dialog.cbContextMenu->click();
            QVERIFY(QFile::exists(entry));
            dialog.btCancel->click();
        }
        QByteArray text;
        QVERIFY(ReadWholeFile(entry, text));
        QCOMPARE(text, FolderMenuEntryText(QApplication::applicationFilePath()));
        QVERIFY(text.contains("MimeType=inode/directory;"));
        // Exec holds the program path in quotes followed by %f.
        QVERIFY(text.contains("Exec=\"" + QApplication::applicationFilePath().toUtf8() + "\" %f\n"));

        // An entry left by the program at another place is brought up to date when the dialog opens.
        QVERIFY(WriteWholeFile(entry, FolderMenuEntryText(QStringLiteral("/old/place/zephlo"))));
        {
            TfmThumbnailOptions dialog;
            // The box shows checked because an entry exists, and opening the dialog has already
            // rewritten it with the current path.
            QVERIFY(dialog.cbContextMenu->isChecked());
            QVERIFY(ReadWholeFile(entry, text));
            QCOMPARE(text, FolderMenuEntryText(QApplication::applicationFilePath()));
            dialog.cbContextMenu->click();
            // Unchecking deletes the file at once, and Cancel does not bring it back.
            QVERIFY(!QFile::exists(entry));
            dialog.btCancel->click();
        }
        QVERIFY(!QFile::exists(entry));
    }

    void execArgumentQuoting_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("quoted");
        // Inside the surrounding quotes, ", $ and ` get a backslash, then every backslash is
        // doubled for the desktop entry's string escaping, so one backslash in the path becomes
        // four, and % is doubled so it is not taken as a field code. The expected values are C++
        // literals, so each backslash in them appears twice.
        QTest::newRow("blanks") << "/opt/Photo Tools/zephlo"
                                << "\"/opt/Photo Tools/zephlo\"";
        QTest::newRow("quote, dollar, backtick") << "/a\"b$c`d/z"
                                                 << "\"/a\\\\\"b\\\\$c\\\\`d/z\"";
        QTest::newRow("backslash") << "/a\\b/z"
                                   << "\"/a\\\\\\\\b/z\"";
        QTest::newRow("percent is no field code") << "/100%/z"
                                                  << "\"/100%%/z\"";
    }
    void execArgumentQuoting() {
        QFETCH(QString, path);
        QFETCH(QString, quoted);
        QCOMPARE(QuoteExecArgument(path), quoted);
    }

    void cacheFolderChoice() {
        const QString chosen = fEnv->Root() + QStringLiteral("MyCache");
        // A cache folder already holding a 1234-byte file, so the size label can be checked after
        // switching to it.
        QDir().mkpath(chosen + QStringLiteral("/ZP_CACHE/T200_200"));
        QFile filler(chosen + QStringLiteral("/ZP_CACHE/T200_200/x.bmp"));
        QVERIFY(filler.open(QIODevice::WriteOnly));
        filler.write(QByteArray(1234, 'x'));
        filler.close();
        // Method 3 is the one shown by rbResize3.
        Settings().SetCreateThumbsMethod(3);
        const QByteArray before = IniBytes();
        {
            TfmThumbnailOptions dialog;
            QStringList asked;
            QString answer;
            // Replaces the folder browser: it records each "title|start" asked and returns answer,
            // where an empty answer stands for Cancel.
            dialog.BrowseForFolder = [&](const QString& title, const QString& start) {
                asked << title + QLatin1Char('|') + start;
                return answer;
            };
            QVERIFY(dialog.rbSystemCache->isChecked());
            // Before any choice, the edit box shows the root's cache/ folder and the label shows 0
            // bytes.
            QCOMPARE(dialog.edCustomFolder->text(), fEnv->Root() + QStringLiteral("cache/"));
            QCOMPARE(dialog.lbCacheFolderSize->text(), QStringLiteral("Cache Folder Size: 0 bytes"));

            // No folder was ever chosen: picking the button asks for one; cancelling keeps the system folder.
            dialog.rbCustomFolder->click();
            QCOMPARE(asked.size(), 1);
            QVERIFY(dialog.rbSystemCache->isChecked());
            QVERIFY(Settings().UseSystemCacheFolder());

            answer = chosen;
            dialog.btSelectFolder->click();
            // The browser starts at the folder in the edit box.
            QCOMPARE(asked.last(), QStringLiteral("Select Thumbnails Cache Folder|") + fEnv->Root() +
                                       QStringLiteral("cache/"));
            QCOMPARE(dialog.edCustomFolder->text(), chosen + QLatin1Char('/'));
            QVERIFY(dialog.rbCustomFolder->isChecked());
            QVERIFY(!Settings().UseSystemCacheFolder());
            // Thumbnails go to a ZP_CACHE folder inside the chosen one, and T800_800 is created
            // there at once.
            QCOMPARE(Settings().FolderThumbsRoot(), chosen + QStringLiteral("/ZP_CACHE/"));
            QVERIFY(QFileInfo(chosen + QStringLiteral("/ZP_CACHE/T800_800")).isDir());
            // The size is counted from the file placed earlier and shown with a space between
            // thousands.
            QCOMPARE(dialog.lbCacheFolderSize->text(), QStringLiteral("Cache Folder Size: 1 234 bytes"));

            // Restore defaults leaves the cache choice and the method alone.
            dialog.btDefaultSettings->click();
            QVERIFY(dialog.rbCustomFolder->isChecked());
            QVERIFY(dialog.rbResize3->isChecked());
            QCOMPARE(Settings().CreateThumbsMethod(), 3);

            // Switching back to the system cache resets the shown size.
            dialog.rbSystemCache->click();
            QVERIFY(Settings().UseSystemCacheFolder());
            QCOMPARE(dialog.lbCacheFolderSize->text(), QStringLiteral("Cache Folder Size: 0 bytes"));
            dialog.rbCustomFolder->click(); // a folder is known now: no question
            QCOMPARE(asked.size(), 2);
            QVERIFY(!Settings().UseSystemCacheFolder());
            dialog.btCancel->click();
        }
        // Cancel undoes every switch in the ini file; only the folders created along the way
        // remain.
        QCOMPARE(IniBytes(), before);
        QVERIFY(Settings().UseSystemCacheFolder());
        // Folders made on the way stay.
        QVERIFY(QFileInfo(chosen + QStringLiteral("/ZP_CACHE/T800_800")).isDir());
    }

    void restoreDefaultsThenOk() {
        // Values away from the defaults, so that Restore defaults visibly changes each one except
        // the thumbnail method.
        Settings().SetGAP(50);
        Settings().SetTEXT_COL_COUNT(4);
        Settings().SetCOLOR(255);
        Settings().SetConfirmKeywordDel(1);
        Settings().SetRotateImage(false);
        Settings().SetCreateThumbsMethod(2);
        bool changed = false;
        QVERIFY(RunOptions(changed, [](TfmThumbnailOptions& dialog) {
            dialog.btDefaultSettings->click();
            QCOMPARE(dialog.cbColumnCount->currentIndex(), 0);
            QCOMPARE(dialog.seGap->value(), 5);
            QVERIFY(dialog.rbMany->isChecked());
            QVERIFY(dialog.cbRotateImage->isChecked());
            dialog.btOK->click();
        }));
        // The thumbnail size was not touched, so ExecuteOptions reports no change.
        QVERIFY(!changed);
        FreeSettings(); // read back from the file
        QCOMPARE(Settings().GAP(), 5);
        QCOMPARE(Settings().TEXT_COL_COUNT(), 1);
        // The expected colour is the stored default value.
        QCOMPARE(Settings().COLOR(), 12632256);
        QCOMPARE(Settings().ConfirmKeywordDel(), 3);
        QVERIFY(Settings().RotateImage());
        // Restore defaults does not touch the thumbnail method.
        QCOMPARE(Settings().CreateThumbsMethod(), 2);
    }

    // The write choices: as a new settings file has them, turned over by a click, kept by OK, back with
    // Restore defaults.
    void writeChoiceCheckBoxes_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("byDefault");
        QTest::newRow("XMP") << "cbWriteXmp"
                             << "WRITE_XMP" << true;
        QTest::newRow("parent keywords") << "cbWriteParentKeywords"
                                         << "WRITE_PARENT_KEYWORDS" << true;
        QTest::newRow("synonyms") << "cbWriteSynonyms"
                                  << "WRITE_SYNONYMS" << false;
    }
    void writeChoiceCheckBoxes() {
        QFETCH(QString, box);
        QFETCH(QString, key);
        QFETCH(bool, byDefault);
        // Builds the "KEY=1" or "KEY=0" line looked for in the ini bytes.
        const auto stored = [&key](bool on) { return (key + (on ? "=1" : "=0")).toUtf8(); };
        const auto checkBox = [&box](TfmThumbnailOptions& dialog) {
            return box == "cbWriteXmp"              ? dialog.cbWriteXmp
                   : box == "cbWriteParentKeywords" ? dialog.cbWriteParentKeywords
                                                    : dialog.cbWriteSynonyms;
        };
        // A new settings file already holds the key with its default.
        QVERIFY(IniBytes().contains(stored(byDefault)));
        bool changed = false;
        QVERIFY(RunOptions(changed, [&](TfmThumbnailOptions& dialog) {
            dialog.PageControl->setCurrentWidget(dialog.tsProgramOptions);
            QCheckBox* cb = checkBox(dialog);
            QVERIFY(cb->isVisible());
            QCOMPARE(cb->isChecked(), byDefault);
            // A real mouse click inside the box, near its left and at mid height, so the widget's
            // own click handling is tested rather than click().
            QTest::mouseClick(cb, Qt::LeftButton, {}, QPoint(8, cb->height() / 2));
            QCOMPARE(cb->isChecked(), !byDefault);
            dialog.btOK->click();
        }));
        FreeSettings(); // read back from the file
        QVERIFY(IniBytes().contains(stored(!byDefault)));
        // The second run starts from the flipped value read back from the file, and Restore
        // defaults turns it back.
        QVERIFY(RunOptions(changed, [&](TfmThumbnailOptions& dialog) {
            QCOMPARE(checkBox(dialog)->isChecked(), !byDefault);
            dialog.btDefaultSettings->click();
            QCOMPARE(checkBox(dialog)->isChecked(), byDefault);
            dialog.btOK->click();
        }));
        FreeSettings();
        QVERIFY(IniBytes().contains(stored(byDefault)));
        // After Restore defaults and OK, all three write choices hold their defaults whatever row
        // ran.
        QCOMPARE(Settings().WriteXmp(), true);
        QCOMPARE(Settings().WriteParentKeywords(), true);
        QCOMPARE(Settings().WriteSynonyms(), false);
        // ZEPHLO_SCREENSHOTS names a folder for a picture of the page, to look at by eye.
        if (const QString shots = qEnvironmentVariable("ZEPHLO_SCREENSHOTS"); !shots.isEmpty() && byDefault)
            RunOptions(changed, [&](TfmThumbnailOptions& dialog) {
                dialog.PageControl->setCurrentWidget(dialog.tsProgramOptions);
                dialog.grab().save(shots + QStringLiteral("/options-write.png"));
                dialog.btCancel->click();
            });
    }

    // The sample cell is painted as the grid paints a cell: in the style's cell colour while the
    // default colour is chosen, else in the chosen one; the date line makes it a line higher.
    void sampleCellFollowsTheLayout_data() {
        QTest::addColumn<int>("color");
        // DefaultColor makes the grid use the style's cell colour, not the stored value.
        QTest::newRow("default colour") << DefaultColor;
        QTest::newRow("chosen colour") << 0x3060C0;
    }
    void sampleCellFollowsTheLayout() {
        QFETCH(int, color);
        Settings().SetCOLOR(color);
        TfmThumbnailOptions dialog;
        dialog.DrawGrid->SetSampleFile(QStringLiteral(ZEPHLO_SAMPLE_JPG));
        dialog.show();
        // Picks a column count and the 100 side so the cell size is recomputed before grabbing.
        dialog.cbColumnCount->setCurrentIndex(2);
        dialog.cbThumbSize->setCurrentIndex(SizeIndex(100));
        QCOMPARE(dialog.DrawGrid->size(), QSize(Settings().GridColWidth(), Settings().GridRowHeight()));
        const QImage cell = dialog.DrawGrid->grab().toImage();
        // The layout is recomputed from the same metrics over the grabbed cell, giving the
        // rectangles to probe.
        const TCellLayout layout =
            ComputeCellLayout(Settings().CellMetrics(), QRect(QPoint(0, 0), cell.size()));
        // The photograph fills the width of its box (it is wider than high) and is centred in it.
        const QRect box = layout.BmpRect;
        TThumbGrid grid;
        // The colour is converted to how a grabbed picture stores it, so the comparisons with
        // pixel colours match.
        const QColor background = QColor::fromRgba(grid.Colors().Cell.rgba()); // as a picture holds it
        // The grid's cell colour equals the chosen one only when a non-default colour is set.
        QCOMPARE(background == ColorFromValue(color), color != DefaultColor);
        QVERIFY(cell.pixelColor(box.center()) != background);
        // The photo does not reach the top of its box at the centre column, so background shows
        // there.
        QCOMPARE(cell.pixelColor(box.center().x(), box.top()), background);
        // The frame outlines appear only when asked for.
        QCOMPARE(cell.pixelColor(box.topLeft()), background);
        dialog.cbShowBorders->click();
        const QImage framed = dialog.DrawGrid->grab().toImage();
        // With borders on, the frame is drawn in the inverse of the background, around the photo
        // box and the fourth text box.
        QCOMPARE(framed.pixelColor(box.topLeft()), InverseColor(background));
        QCOMPARE(framed.pixelColor(layout.TextRect[3].bottomRight()), InverseColor(background));

        const int height = dialog.DrawGrid->height();
        QVERIFY(!dialog.cbShowDateTaken->isChecked());
        QTest::mouseClick(dialog.cbShowDateTaken, Qt::LeftButton, {},
                          QPoint(8, dialog.cbShowDateTaken->height() / 2));
        QVERIFY(Settings().ShowDateTaken());
        // Showing the date adds one text line to the cell height.
        QCOMPARE(dialog.DrawGrid->height(), height + Settings().TEXT_HEIGHT());
        const QImage dated = dialog.DrawGrid->grab().toImage();
        const QRect date = ComputeCellLayout(Settings().CellMetrics(), dated.rect()).DateRect;
        QCOMPARE(dated.pixelColor(date.bottomLeft()), InverseColor(background)); // its frame
        bool written = false;                                                    // the date's text
        // Scans the date box inset by 2 pixels to skip its frame; any non-background pixel means
        // text was drawn.
        for (int x = date.left() + 2; x < date.right() - 2 && !written; ++x)
            for (int y = date.top() + 2; y < date.bottom() - 2 && !written; ++y)
                written = dated.pixelColor(x, y) != background;
        QVERIFY(written);
        dialog.btCancel->click();
        // Cancel puts ShowDateTaken back to off.
        QVERIFY(!Settings().ShowDateTaken());
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
    // Released in cleanup before fEnv.
    std::unique_ptr<TEnvVar> fDataHome;
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"
