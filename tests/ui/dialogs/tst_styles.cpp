#include "ui/UiTestSupport.h"

#include "catalogue/ZpStringList.h"
#include "settings/Settings.h"
#include "settings/TextFile.h"
#include "ui/Styles.h"
#include "ui/dialogs/About.h"
#include "ui/dialogs/Styles.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

QColor AppWindowColor() {
    return QApplication::palette().color(QPalette::Window);
}

void ClickEntry(TfmStyles& dialog, const QString& name) {
    const QList<QListWidgetItem*> found = dialog.lbStyles->findItems(name, Qt::MatchExactly);
    QVERIFY(found.size() == 1);
    dialog.lbStyles->scrollToItem(found.first());
    QTest::mouseClick(dialog.lbStyles->viewport(), Qt::LeftButton, {},
                      dialog.lbStyles->visualItemRect(found.first()).center());
}

} // namespace

class TestStyles : public QObject {
    Q_OBJECT
private slots:
    void init() {
        fEnv = std::make_unique<TUiTestEnvironment>();
        ApplyStartupStyle();
        ApplyStoredStyle();
    }
    void cleanup() { fEnv.reset(); }

    void listHoldsEveryStyleSortedWithTheActiveOneSelected() {
        QCOMPARE(ActiveStyleName(), QStringLiteral("Iceberg Classico"));
        TfmStyles dialog;
        QStringList names;
        for (int i = 0; i < dialog.lbStyles->count(); ++i)
            names << dialog.lbStyles->item(i)->text();
        QCOMPARE(names.size(), 40);
        QCOMPARE(names.mid(0, 2), (QStringList{"Amakrits", "Amethyst Kamri"}));
        QVERIFY(names.contains(QStringLiteral("Windows")));
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), 40);
        for (int i = 1; i < names.size(); ++i)
            QVERIFY2(ZpCompareText(names[i - 1], names[i]) < 0, qPrintable(names[i]));
        QCOMPARE(dialog.lbStyles->currentItem()->text(), QStringLiteral("Iceberg Classico"));
    }

    void textColourOnTheCellColour_data() {
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("preferred");
        QTest::addColumn<QColor>("expected");
        QTest::newRow("dark text on silver stays")
            << QColor(192, 192, 192) << QColor(QRgb(0x1b2733)) << QColor(QRgb(0x1b2733));
        QTest::newRow("light text on silver turns black")
            << QColor(192, 192, 192) << QColor(QRgb(0xd8d8d8)) << QColor(Qt::black);
        QTest::newRow("dark text on navy turns white")
            << QColor(0, 0, 128) << QColor(QRgb(0x1b2733)) << QColor(Qt::white);
        QTest::newRow("light text on navy stays")
            << QColor(0, 0, 128) << QColor(QRgb(0xe8e2dc)) << QColor(QRgb(0xe8e2dc));
    }
    void textColourOnTheCellColour() {
        QFETCH(QColor, background);
        QFETCH(QColor, preferred);
        QFETCH(QColor, expected);
        QCOMPARE(TextColorOn(background, preferred), expected);
    }

    void everySchemeIsReadable() {
        for (const QString& name : StyleNames()) {
            if (name == SystemStyleName)
                continue;
            const QPalette p = StylePalette(name);
            const QByteArray what = name.toUtf8();
            QVERIFY2(ContrastRatio(p.color(QPalette::WindowText), p.color(QPalette::Window)) >= 7.0, what);
            QVERIFY2(ContrastRatio(p.color(QPalette::Text), p.color(QPalette::Base)) >= 7.0, what);
            QVERIFY2(ContrastRatio(p.color(QPalette::ButtonText), p.color(QPalette::Button)) >= 4.5, what);
            QVERIFY2(ContrastRatio(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)) >= 3.0,
                     what);
        }
    }

    // A preview shows at once; every way of closing but OK brings back the stored style.
    void previewUndoneByEveryCloseButOk_data() {
        QTest::addColumn<QString>("close");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("Enter") << "enter";
        QTest::newRow("close box") << "closebox";
    }
    void previewUndoneByEveryCloseButOk() {
        QFETCH(QString, close);
        QByteArray before;
        QVERIFY(ReadWholeFile(Settings().IniFileName(), before));
        TfmStyles dialog;
        dialog.show();
        ClickEntry(dialog, QStringLiteral("Carbon"));
        QCOMPARE(ActiveStyleName(), QStringLiteral("Carbon"));
        QCOMPARE(AppWindowColor(), StylePalette(QStringLiteral("Carbon")).color(QPalette::Window));
        if (close == "cancel")
            dialog.btCancel->click();
        else if (close == "enter")
            QTest::keyClick(dialog.lbStyles, Qt::Key_Return);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(ActiveStyleName(), QStringLiteral("Iceberg Classico"));
        QCOMPARE(AppWindowColor(), StylePalette(QStringLiteral("Iceberg Classico")).color(QPalette::Window));
        QCOMPARE(Settings().StyleName(), QStringLiteral("Iceberg Classico"));
        QByteArray after;
        QVERIFY(ReadWholeFile(Settings().IniFileName(), after));
        QCOMPARE(after, before);
    }

    void systemLookThenOkIsStoredAndUsedAtTheNextStart() {
        const QPalette systemPalette = StylePalette(SystemStyleName);
        {
            TfmStyles dialog;
            dialog.show();
            dialog.btDefaultWindowsStyle->click();
            QCOMPARE(dialog.lbStyles->currentItem()->text(), QStringLiteral("Windows"));
            QCOMPARE(ActiveStyleName(), QStringLiteral("Windows"));
            QCOMPARE(AppWindowColor(), systemPalette.color(QPalette::Window));
            dialog.btOK->click();
        }
        QCOMPARE(Settings().StyleName(), QStringLiteral("Windows"));
        FreeSettings();
        ApplyStartupStyle();
        QCOMPARE(ActiveStyleName(), QStringLiteral("Amakrits"));
        ApplyStoredStyle();
        QCOMPARE(ActiveStyleName(), QStringLiteral("Windows"));
        QCOMPARE(AppWindowColor(), systemPalette.color(QPalette::Window));

        // "Default program style" comes back to the default.
        TfmStyles dialog;
        dialog.btDefaultProgramStyle->click();
        QCOMPARE(dialog.lbStyles->currentItem()->text(), QStringLiteral("Iceberg Classico"));
        QCOMPARE(ActiveStyleName(), QStringLiteral("Iceberg Classico"));
        QVERIFY(fEnv->UI.Told().isEmpty());
    }

    void storedStyleAtStartUp_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QStringList>("messages");
        QTest::newRow("known") << "Cyan Night"
                               << "Cyan Night" << QStringList{};
        QTest::newRow("unknown keeps the start-up style")
            << "Marble"
            << "Amakrits" << QStringList{"Style \"Marble\" not found."};
        QTest::newRow("names are exact") << "carbon"
                                         << "Amakrits" << QStringList{"Style \"carbon\" not found."};
    }
    void storedStyleAtStartUp() {
        QFETCH(QString, stored);
        QFETCH(QString, active);
        QFETCH(QStringList, messages);
        Settings().SetStyleName(stored);
        ApplyStartupStyle();
        ApplyStoredStyle();
        QCOMPARE(ActiveStyleName(), active);
        QCOMPARE(AppWindowColor(), StylePalette(active).color(QPalette::Window));
        QCOMPARE(fEnv->UI.Told(), messages);
    }

    void aboutShowsVersionAndHomepage() {
        TfmAbout about;
        QCOMPARE(about.windowTitle(), QStringLiteral("About"));
        QCOMPARE(about.lbVesrion->text(), QStringLiteral("Zephlo - version 1.5"));
        QCOMPARE(about.lbHomepage->text(), QString::fromLatin1(DefaultHomePage));
        QVERIFY(about.lbHomepage->font().underline());
        about.show();
        QTest::keyClick(&about, Qt::Key_Escape);
        QVERIFY(!about.isVisible());
    }

    void homepageOpensWebAddressesOnly_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("web");
        QTest::newRow("https") << "https://example.org/zephlo" << true;
        QTest::newRow("http") << "http://example.org" << true;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("program path") << "/usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("no host") << "https://" << false;
    }
    void homepageOpensWebAddressesOnly() {
        QFETCH(QString, address);
        QFETCH(bool, web);
        QCOMPARE(IsWebAddress(address), web);
        if (web)
            return;
        // A settings file naming something else: the link shows it and refuses to open it.
        const QString iniName = Settings().IniFileName();
        FreeSettings();
        QByteArray ini;
        QVERIFY(ReadWholeFile(iniName, ini));
        QVERIFY(ini.contains("[MISC]"));
        ini.replace("[MISC]", "[MISC]\r\nHOMEPAGE=" + address.toUtf8());
        QVERIFY(WriteWholeFile(iniName, ini));
        TfmAbout about;
        QCOMPARE(about.lbHomepage->text(), address);
        QTest::mouseClick(about.lbHomepage, Qt::LeftButton);
        QCOMPARE(fEnv->UI.Told(), QStringList{QStringLiteral("Cannot open \"%1\".").arg(address)});
    }

private:
    std::unique_ptr<TUiTestEnvironment> fEnv;
};

QTEST_MAIN(TestStyles)
#include "tst_styles.moc"
