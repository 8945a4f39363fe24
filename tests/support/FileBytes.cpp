/*
 * Whole-file helpers over QFile: ReadAll returns empty on failure and FixtureBytes stops the
 * program.
 */
#include "support/FileBytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray FixtureBytes(const QString& name) {
    QFile f(QStringLiteral(ZEPHLO_TEST_DATA "/") + name);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read the fixture %s", qPrintable(f.fileName()));
    return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
    // QVERIFY2 and QCOMPARE return from this function on failure, skipping later steps and failing
    // the test.
    QVERIFY2(QDir().mkpath(QFileInfo(path).absolutePath()), qPrintable(path));
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(f.write(bytes), bytes.size());
    QVERIFY2(f.flush(), qPrintable(path));
}
