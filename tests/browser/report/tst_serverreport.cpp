// SPDX-License-Identifier: MIT
#include <support/program.h>

#include <support/exceptions.h>
#include <support/postgresconnection.h>
#include <support/postgresserver.h>

#include <QScopeGuard>
#include <QTest>

using namespace sito;
using namespace Qt::StringLiterals;

/// The headless report of a database of a PostgreSQL server.
class tst_ServerReport : public QObject
{
    Q_OBJECT
private:
    PostgresServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        SITO_START_POSTGRES(m_server);
        const PostgresConnection writer(m_server.location());
        QCOMPARE(writer.execute(
                     u"CREATE TABLE quotes (code varchar(12) NOT NULL, price numeric, at timestamptz)"_s),
                 QString());
        QCOMPARE(writer.execute(u"INSERT INTO quotes VALUES ('GAZP', 161.5, '2017-01-31 14:30+03'), "
                                "('SBER', 255.123456789012, NULL), ('LKOH', NULL, NULL)"_s),
                 QString());
    }
    void init() { failOnAnyWarning(); }

    void takesThePasswordFromTheEnvironment()
    {
        const QString url = m_server.location().toUrl();
        qputenv("PGPASSWORD", PostgresServer::password().toUtf8());
        const auto restore = qScopeGuard([] { qunsetenv("PGPASSWORD"); });

        const ProgramRun run = runBrowser({u"--database"_s, url, u"--list"_s});

        QCOMPARE(run.errors, QString());
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output, u"quotes: 3 rows\n"
                             "    code   VarChar(12)\n"
                             "    price  XDecimal(10), NULL\n"
                             "    at     DateTime, NULL\n"_s);
    }

    void takesThePasswordFromTheAddress()
    {
        QString url = m_server.location().toUrl();
        url.replace(u"@"_s, u":p%20w'd%5C%40%25%3A%2F@"_s);

        const ProgramRun run =
            runBrowser({url, u"--table"_s, u"quotes"_s, u"--exclude"_s, u"code=GAZP"_s, u"--head"_s, u"9"_s});

        QCOMPARE(run.errors, QString());
        QVERIFY2(run.output.contains("SBER  255.123456789012  NULL"_L1), qPrintable(run.output));
        QVERIFY2(run.output.contains("Column 'price' is wider than declared ('numeric'): value "
                                     "'255.123456789012' in row 2"_L1),
                 qPrintable(run.output));
    }

    void tellsNoPassword_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("wrong") << QStringList{u"postgresql://trader:secret@127.0.0.1:%1/postgres"_s,
                                              u"--list"_s};
        QTest::newRow("malformed") << QStringList{u"postgresql://trader:secret@127.0.0.1:x%1/postgres"_s,
                                                  u"--list"_s};
        QTest::newRow("unknown kind") << QStringList{u"mysql://trader:secret@127.0.0.1:%1/a"_s, u"--list"_s};
        QTest::newRow("twice") << QStringList{u"a"_s, u"postgresql://trader:secret@127.0.0.1:%1/a"_s};
        QTest::newRow("with settings")
            << QStringList{u"postgresql://trader:secret@h:%1"_s, u"--settings"_s, u"x"_s};
    }
    void tellsNoPassword()
    {
        QFETCH(QStringList, arguments);
        arguments.replaceInStrings(u"%1"_s, QString::number(m_server.location().port));

        const ProgramRun run = runBrowser(arguments);

        QCOMPARE(run.exitCode, 2);
        QCOMPARE(run.output, QString());
        QCOMPARE(run.errors.count(u'\n'), 1);
        QVERIFY2(!run.errors.contains("secret"_L1), qPrintable(run.errors));
    }
};

QTEST_GUILESS_MAIN(tst_ServerReport)
#include "tst_serverreport.moc"
