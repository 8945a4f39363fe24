#include "util/ZpUserInterface.h"

#include <QTest>

namespace {
class TRecordingUI : public IZpUserInterface {
public:
    QStringList Questions;
    bool Answer = true;
    bool AskYesNo(const QString& question) override {
        Questions << question;
        return Answer;
    }
};
} // namespace

class TestUserInterface : public QObject {
    Q_OBJECT
private slots:
    void defaultAnswersNoAndInstalledOneIsAsked() {
        QCOMPARE(UserInterface().AskYesNo(QStringLiteral("Delete keywords?")), false);
        TRecordingUI ui;
        SetUserInterface(&ui);
        QCOMPARE(UserInterface().AskYesNo(QStringLiteral("Delete keywords?")), true);
        QCOMPARE(ui.Questions, QStringList{QStringLiteral("Delete keywords?")});
        SetUserInterface(nullptr);
        QCOMPARE(UserInterface().AskYesNo(QStringLiteral("again")), false);
    }
};

QTEST_GUILESS_MAIN(TestUserInterface)
#include "tst_userinterface.moc"
