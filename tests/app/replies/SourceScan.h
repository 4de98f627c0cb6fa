// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What the product's sources send, read from the text of the sources themselves: every GraphQL
// document (its operation's name and its text), every REST request through the backend client,
// every request straight through a network manager, and every form that would hide a request
// from the table (a document built at run time, one without a name, a request from QML).
#pragma once

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <algorithm>

namespace EveryReply {

/// A GraphQL document found in a source file.
struct Document
{
    QString file; ///< the file's name
    QString name; ///< its operation's name
    QString text;
};

struct Scan
{
    QList<Document> documents;
    /// REST requests through the backend client, and requests straight through a network
    /// manager, per file.
    QHash<QString, int> restByFile;
    QHash<QString, int> rawByFile;
    /// Forms the table cannot follow: "file: what".
    QStringList faults;

    QHash<QString, int> documentsByFile() const
    {
        QHash<QString, int> out;
        for (const Document& d : documents)
            ++out[d.file + ": " + d.name];
        return out;
    }
    QStringList documentsOf(const QString& file, const QString& name) const
    {
        QStringList out;
        for (const Document& d : documents) {
            if (d.file == file && d.name == name)
                out << d.text;
        }
        return out;
    }
};

namespace scan_detail {

/// A run of string literals that C++ joins into one (adjacent ones, comments between), and what
/// stands right before and after it.
struct Run
{
    QString text;
    QString before; ///< the code right before it
    QString after; ///< the code right after it
};

inline QString unescaped(const QString& body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body.at(i) == QLatin1Char('\\') && i + 1 < body.size()) {
            const QChar c = body.at(++i);
            out += c == QLatin1Char('n') ? QLatin1Char('\n') : c == QLatin1Char('t') ? QLatin1Char('\t') : c;
        } else {
            out += body.at(i);
        }
    }
    return out;
}

/// The string literal runs of a C++ (or JavaScript) text, comments and character literals skipped.
inline QList<Run> literalRuns(const QString& text, bool singleQuoted = false)
{
    QList<Run> runs;
    const qsizetype n = text.size();
    qsizetype i = 0;
    bool inRun = false;
    Run run;
    const auto open = [&](qsizetype at) {
        if (inRun)
            return;
        run = Run { {}, text.mid(std::max<qsizetype>(0, at - 40), std::min<qsizetype>(at, 40)), {} };
        inRun = true;
    };
    const auto close = [&](qsizetype at) {
        if (!inRun)
            return;
        run.after = text.mid(at, 40);
        runs << run;
        inRun = false;
    };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('/')) {
            i = text.indexOf(QLatin1Char('\n'), i);
            if (i < 0)
                break;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && text.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char('R') && i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
            const qsizetype paren = text.indexOf(QLatin1Char('('), i + 2);
            const QString delimiter = text.mid(i + 2, paren - i - 2);
            const QString end = QLatin1Char(')') + delimiter + QLatin1Char('"');
            const qsizetype stop = text.indexOf(end, paren + 1);
            if (paren < 0 || stop < 0)
                break;
            open(i);
            run.text += text.mid(paren + 1, stop - paren - 1);
            i = stop + end.size();
            continue;
        }
        const bool quote = c == QLatin1Char('"') || (singleQuoted && c == QLatin1Char('\''));
        if (c == QLatin1Char('\'') && !singleQuoted) {
            // A character literal, or a digit separator: either way no string starts here.
            i += (i + 2 < n && text.at(i + 1) == QLatin1Char('\\')) ? 4 : 3;
            continue;
        }
        if (quote) {
            qsizetype j = i + 1;
            while (j < n && text.at(j) != c) {
                if (text.at(j) == QLatin1Char('\\'))
                    ++j;
                ++j;
            }
            open(i);
            run.text += unescaped(text.mid(i + 1, j - i - 1));
            i = j + 1;
            continue;
        }
        if (!c.isSpace())
            close(i);
        ++i;
    }
    close(n);
    return runs;
}

} // namespace scan_detail

/// The response keys a GraphQL document selects, as paths ("a.b" for b inside a), in the order
/// they stand; an alias is the key.
inline QStringList selectionPaths(const QString& document)
{
    QStringList out;
    QStringList stack;
    QString last;
    int depth = 0; // braces, the operation's own set at 1
    const qsizetype n = document.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = document.at(i);
        if (c == QLatin1Char('"')) {
            qsizetype j = i + 1;
            while (j < n && document.at(j) != QLatin1Char('"'))
                j += document.at(j) == QLatin1Char('\\') ? 2 : 1;
            i = j + 1;
        } else if (c == QLatin1Char('(')) {
            // Arguments and variables, objects and texts inside them included.
            int parens = 0;
            for (; i < n; ++i) {
                const QChar d = document.at(i);
                if (d == QLatin1Char('"')) {
                    for (++i; i < n && document.at(i) != QLatin1Char('"');)
                        i += document.at(i) == QLatin1Char('\\') ? 2 : 1;
                } else if (d == QLatin1Char('(')) {
                    ++parens;
                } else if (d == QLatin1Char(')') && --parens == 0) {
                    ++i;
                    break;
                }
            }
        } else if (c == QLatin1Char('{')) {
            if (depth > 0)
                stack << last;
            ++depth;
            ++i;
        } else if (c == QLatin1Char('}')) {
            --depth;
            if (!stack.isEmpty() && depth > 0)
                stack.removeLast();
            ++i;
        } else if (c == QLatin1Char('@')) {
            ++i;
            while (i < n && (document.at(i).isLetterOrNumber() || document.at(i) == QLatin1Char('_')))
                ++i;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            qsizetype j = i;
            while (j < n && (document.at(j).isLetterOrNumber() || document.at(j) == QLatin1Char('_')))
                ++j;
            const QString word = document.mid(i, j - i);
            i = j;
            if (depth == 0)
                continue; // "query", the operation's name
            while (i < n && document.at(i).isSpace())
                ++i;
            if (i < n && document.at(i) == QLatin1Char(':')) {
                // An alias: the key the answer uses; the field's own name follows.
                ++i;
                while (i < n && document.at(i).isSpace())
                    ++i;
                while (i < n && (document.at(i).isLetterOrNumber() || document.at(i) == QLatin1Char('_')))
                    ++i;
            }
            last = word;
            out << (stack + QStringList { word }).join(QLatin1Char('.'));
        } else {
            ++i;
        }
    }
    return out;
}

/// The names of a backend client's requests by URL: its public members that take a "url" (and
/// any other member whose name starts as a request that is not GraphQL).
inline QStringList clientVerbs(const QString& clientHeader)
{
    QStringList verbs;
    QFile f(clientHeader);
    if (!f.open(QIODevice::ReadOnly))
        return verbs;
    static const QRegularExpression member(QStringLiteral("\\b(\\w+)\\s*\\(\\s*const QString& url\\b"));
    static const QRegularExpression section(
        QStringLiteral("^\\s*(public|protected|private|signals)\\b"), QRegularExpression::MultilineOption);
    // The public members only: the client's own helpers send nothing by themselves.
    const QString header = QString::fromUtf8(f.readAll());
    qsizetype from = header.indexOf(QLatin1String("public:"));
    while (from >= 0) {
        const auto next = section.match(header, from + 7);
        const QString part = header.mid(from, next.hasMatch() ? next.capturedStart() - from : -1);
        for (auto m = member.globalMatch(part); m.hasNext();)
            verbs << m.next().captured(1);
        from = next.hasMatch() ? header.indexOf(QLatin1String("public:"), next.capturedStart()) : -1;
    }
    verbs.removeDuplicates();
    return verbs;
}

/// Reads every source under `roots` (C++, QML and JavaScript, and any other text a resource may
/// hold), but the backend client's own files.
inline Scan scanSources(const QStringList& roots, const QString& clientHeader)
{
    using namespace scan_detail;
    Scan out;
    // A text that starts as an operation; one whose name and selection follow at once.
    static const QRegularExpression opening(
        QStringLiteral("^\\s*(query|mutation|subscription)(\\s|\\(|\\{|$)"));
    static const QRegularExpression documentStart(
        QStringLiteral("^\\s*(query|mutation|subscription)\\b\\s*([_A-Za-z]\\w*)?\\s*[({]"));
    static const QRegularExpression shorthand(QStringLiteral("^\\s*\\{\\s*[_A-Za-z]\\w*\\s*[({]"));
    // In a resource, at a line's start or as a quoted value (a JSON file's).
    static const QRegularExpression resourceDocument(
        QStringLiteral("(?:^|\")\\s*(query|mutation|subscription)\\b\\s*([_A-Za-z]\\w*)?\\s*[({]"),
        QRegularExpression::MultilineOption);
    // A manager's name: what a network manager is declared as, held by pointer, reference, value,
    // guard or owner, or what one made is put in, whatever its declared type.
    static const QRegularExpression managerName(QStringLiteral(
        "\\b\\w*NetworkAccessManager\\b\\s*>?(?:\\s*[*&])*\\s*(?:const\\s*)?(\\w+)\\s*(\\(\\s*\\)"
        "\\s*(?:const)?)?\\s*[;=,)({]"));
    static const QRegularExpression managerMade(QStringLiteral(
        "\\b(\\w+)\\s*[=({]\\s*(?:new\\s+|std::make_\\w+\\s*<\\s*)\\w*NetworkAccessManager\\b"));
    // A document is one literal run, as written: joined to other text or filled in, it is not.
    static const QRegularExpression joinedBefore(QStringLiteral("[+%]\\s*(?:\\w+\\s*\\(\\s*)?$"));
    static const QRegularExpression joinedAfter(QStringLiteral("^\\s*\\)?\\s*[+%]"));
    static const QRegularExpression filledIn(QStringLiteral("^\\s*\\)?\\s*\\.arg\\b"));
    static const QRegularExpression qmlRequest(
        QStringLiteral("\\bXMLHttpRequest\\b|(?<![.\\w])fetch\\s*\\("));
    const QStringList verbs = clientVerbs(clientHeader);
    // A request by another verb counts as one, whatever the client calls it.
    QString rest = QStringLiteral(
        "(?:->|\\.)\\s*(?:%1|put[A-Z]\\w*|patch\\w*|delete(?!Later|Resource)\\w+|post[A-Z]\\w*)\\s*\\(")
                       .arg(verbs.join(QLatin1Char('|')));
    const QRegularExpression restCall(rest);
    const QString clientSource = QFileInfo(clientHeader).completeBaseName();

    QHash<QString, QString> texts; // path → text
    QSet<QString> managers;
    for (const QString& root : roots) {
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QFileInfo info(path);
            if (info.size() > 1024 * 1024 || info.completeBaseName() == clientSource)
                continue;
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly))
                continue;
            const QByteArray bytes = f.readAll();
            if (bytes.contains('\0'))
                continue;
            texts.insert(path, QString::fromUtf8(bytes));
            for (const QRegularExpression* re : { &managerName, &managerMade }) {
                for (auto m = re->globalMatch(texts.value(path)); m.hasNext();)
                    managers << m.next().captured(1);
            }
        }
    }
    managers.remove(QStringLiteral("const"));
    const QRegularExpression rawCall(
        QStringLiteral("\\b(?:%1)\\s*(?:\\(\\s*\\))?\\s*(?:->|\\.)\\s*"
                       "(?:get|post|put|head|deleteResource|sendCustomRequest)\\s*\\(")
            .arg(QStringList(managers.cbegin(), managers.cend()).join(QLatin1Char('|'))));

    for (auto it = texts.cbegin(); it != texts.cend(); ++it) {
        const QString file = QFileInfo(it.key()).fileName();
        const QString suffix = QFileInfo(it.key()).suffix();
        const QString& text = it.value();
        const auto count = [&text](const QRegularExpression& re) {
            int found = 0;
            for (auto m = re.globalMatch(text); m.hasNext(); m.next())
                ++found;
            return found;
        };
        if (suffix == QLatin1String("cpp") || suffix == QLatin1String("h")) {
            for (const Run& run : literalRuns(text)) {
                const auto start = documentStart.match(run.text);
                const bool document
                    = opening.match(run.text).hasMatch() || shorthand.match(run.text).hasMatch();
                if (!document)
                    continue;
                // Joined to other text, or opening more than it closes (the rest appended later).
                if (joinedBefore.match(run.before).hasMatch() || joinedAfter.match(run.after).hasMatch()
                    || run.text.count(QLatin1Char('{')) != run.text.count(QLatin1Char('}'))) {
                    out.faults << file + ": a document built by concatenation (" + start.captured(2) + ")";
                    continue;
                }
                if (filledIn.match(run.after).hasMatch() || run.text.contains(QLatin1Char('%'))) {
                    out.faults << file + ": a document built with .arg";
                    continue;
                }
                if (!start.hasMatch() && !shorthand.match(run.text).hasMatch())
                    continue; // the word alone ("query" as a key), no document
                if (!start.hasMatch() || start.captured(2).isEmpty()) {
                    out.faults << file + ": an operation without a name";
                    continue;
                }
                out.documents << Document { file, start.captured(2), run.text };
            }
            if (const int n = count(restCall); n > 0)
                out.restByFile.insert(file, n);
            if (!managers.isEmpty()) {
                if (const int n = count(rawCall); n > 0)
                    out.rawByFile.insert(file, n);
            }
        } else if (suffix == QLatin1String("qml") || suffix == QLatin1String("js")) {
            if (count(qmlRequest) > 0)
                out.faults << file + ": a request from QML";
            for (const Run& run : literalRuns(text, true)) {
                if (documentStart.match(run.text).hasMatch())
                    out.faults << file + ": a document in QML";
            }
        } else {
            // A resource: any document it holds is sent by whatever reads it.
            for (auto m = resourceDocument.globalMatch(text); m.hasNext();) {
                const auto found = m.next();
                if (found.captured(2).isEmpty())
                    out.faults << file + ": an operation without a name";
                else
                    out.documents << Document { file, found.captured(2), text.mid(found.capturedStart()) };
            }
        }
    }
    return out;
}

} // namespace EveryReply
