// SPDX-License-Identifier: MIT
#pragma once

#include <sources/sources_export.h>

#include <QString>
#include <QStringList>

namespace sito {

/// Where tables are: an SQLite file, a CSV file or the database of a server. A plain value.
struct SOURCES_EXPORT SourceLocation
{
    /// "QSQLITE", "QPSQL" or "QMYSQL", the name of the Qt SQL driver, or "CSV"; any other one is opened as a
    /// server, too, if it is installed.
    QString driver = {};
    /// SQLite and CSV: the file as it was named, perhaps relative to the current directory. Servers: empty.
    QString file = {};
    /// Servers: a name or an address; the server decides what an empty one means.
    QString host = {};
    /// -1: the server's usual port.
    int port = -1;
    static constexpr int lastPort = 65535;
    QString database = {};
    QString user = {};
    /// Is neither shown nor part of an address. Empty: PostgreSQL takes the variable PGPASSWORD or the
    /// user's password file, MariaDB and MySQL the variable MYSQL_PWD.
    QString password = {};
    /// Servers: how the connection is encrypted, one of tlsModes(); empty: as the variable PGSSLMODE says, or
    /// else "prefer".
    QString tlsMode = {};
    /// Servers: the file with the certificates by which that of the server is checked; empty: the one of the
    /// variable PGSSLROOTCERT, or the user's own.
    QString rootCertificate = {};
    /// CSV: the character between fields, one of ",", ";" and a tab, whether the first line holds names,
    /// "yes" or "no", and the encoding, one of encodings(); empty: what the file itself suggests.
    QString separator = {};
    QString header = {};
    QString encoding = {};

    /// "disable", "allow", "prefer", "require", "verify-ca" and "verify-full": what PostgreSQL knows as
    /// sslmode. Only the last two check the server's certificate, and only the last its name. The driver
    /// of MariaDB and MySQL cannot do that, and a location that asks for it is not opened.
    static QStringList tlsModes();

    /// "utf-8", "utf-16le", "utf-16be" and "windows-1251".
    static QStringList encodings();

    /// The file \a fileName, a CSV file if its name ends in ".csv", ".tsv", ".tab" or ".txt", an SQLite file
    /// otherwise; whether it exists is not looked at.
    static SourceLocation fromFile(const QString &fileName);
    /// Reads "sqlite:/path", "csv:/path", "postgresql://user:password@host:port/database", everything
    /// after the scheme optional for the latter, and the same of "mysql" or "mariadb".
    /// "?sslmode=...&sslrootcert=..." may follow, each with one of tlsModes() and a file, and for a CSV
    /// file "?separator=...&header=...&encoding=...", the separator also as "tab". What has a meaning in
    /// addresses is written as % and two digits. Throws Exception with a message of one line that repeats
    /// no more of \a url than its scheme.
    static SourceLocation fromUrl(const QString &url);
    /// Whether \a text begins as an address does, whether or not fromUrl() can read it.
    static bool isUrl(const QString &text);
    /// fromUrl() or fromFile(), as isUrl() says. Behind the name of a CSV file may stand what an address says
    /// of it: "quotes.csv?header=no".
    static SourceLocation fromText(const QString &text);

    /// Whether it is a file and not a server.
    bool isFile() const;
    /// Whether it is a CSV file.
    bool isCsv() const;
    /// The address without the password, of a file, a PostgreSQL, MariaDB or MySQL server. fromUrl()
    /// gives the same location again, but for the password.
    QString toUrl() const;
    /// In one line for people: the file's name as given, or "user@host:port/database".
    QString displayName() const;

    bool operator==(const SourceLocation &other) const = default;
};

} // namespace sito
