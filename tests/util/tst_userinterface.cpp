/*
 * Checks that UserInterface() answers false by default, defers to an installed recording
 * interface, and falls back to false once SetUserInterface(nullptr) clears it.
 */
#include "support/RecordingUI.h"
#include "util/ZpUserInterface.h"

#include <QTest>

class TestUserInterface : public QObject {
    Q_OBJECT
private slots:
    void defaultAnswersNoAndInstalledOneIsAsked() {
        QCOMPARE(UserInterface().AskYesNo(QStringLiteral("Delete keywords?")), false);
        TRecordingUI ui; // installs itself through SetUserInterface
        QCOMPARE(UserInterface().AskYesNo(QStringLiteral("Delete keywords?")), true);
        // The recording interface logs each question it receives, so a single entry shows that
        // only the second call reached it.
        QCOMPARE(ui.Questions, QStringList{QStringLiteral("Delete keywords?")});
        SetUserInterface(nullptr);
        QCOMPARE(UserInterface().AskYesNo(QStringLiteral("again")), false);
    }
};

QTEST_GUILESS_MAIN(TestUserInterface)
#include "tst_userinterface.moc"
