// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ReadingCheck.h"

#include <QAccessible>
#include <QHash>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTextDocumentFragment>
#include <QUrl>
#include <algorithm>

namespace {

// What the tree says of one node: its name, description and value, each as folded words.
struct Node
{
    QString words;
    bool shown = false;
};

// The words as a screen reader says them: marks that steer the text's direction (around a
// number in a name) and glyphs drawn as text (✦, ▏, ⚠, ↑, +) say nothing, punctuation parts
// words; a currency sign counts.
QString folded(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (const QChar c : s) {
        if (c.category() == QChar::Other_Format || (c.isSymbol() && c.category() != QChar::Symbol_Currency))
            continue;
        out += c.isPunct() ? QChar(u' ') : c;
    }
    return out.simplified().toLower();
}

// Whether `words` holds `needle` as whole words.
bool holds(const QString& words, const QString& needle)
{
    for (qsizetype at = words.indexOf(needle); at >= 0; at = words.indexOf(needle, at + 1)) {
        const qsizetype end = at + needle.size();
        if ((at == 0 || !words.at(at - 1).isLetterOrNumber())
            && (end == words.size() || !words.at(end).isLetterOrNumber()))
            return true;
    }
    return false;
}

// The tree as a screen reader walks it: each node's children, from the window down.
void collect(QAccessibleInterface* node, QHash<QObject*, Node>& out, int depth)
{
    if (!node || !node->isValid() || depth > 200)
        return;
    if (QObject* o = node->object()) {
        if (out.contains(o))
            return;
        out.insert(o,
            Node { folded(node->text(QAccessible::Name)) + QChar(1)
                    + folded(node->text(QAccessible::Description)) + QChar(1)
                    + folded(node->text(QAccessible::Value)),
                !node->state().invisible });
    }
    const int count = node->childCount();
    for (int i = 0; i < count; ++i)
        collect(node->child(i), out, depth + 1);
}

QString typeName(const QObject* o)
{
    static const QRegularExpression qmlSuffix(QStringLiteral("_QML(TYPE)?_\\d+$"));
    QString name = QString::fromLatin1(o->metaObject()->className());
    name.remove(qmlSuffix);
    if (name.startsWith(QLatin1String("QQuick")))
        name = name.mid(6);
    return name;
}

// "File.qml › nearest named item › type": where to look for the text.
QString describe(const QQuickItem* item)
{
    QString named;
    for (const QQuickItem* p = item->parentItem(); p && named.isEmpty(); p = p->parentItem())
        named = p->objectName();
    const QQmlContext* context = qmlContext(item);
    QStringList parts;
    if (context)
        parts << context->baseUrl().fileName();
    if (!named.isEmpty())
        parts << named;
    parts << (item->objectName().isEmpty() ? typeName(item) : item->objectName());
    return parts.join(QStringLiteral(" › "));
}

bool saysSomething(const QString& s)
{
    return std::any_of(s.cbegin(), s.cend(), [](QChar c) { return c.isLetterOrNumber(); });
}

// The text as drawn: markup rendered to its words, a password as nothing.
QString shownText(const QQuickItem* item)
{
    const QString text = item->property("text").toString();
    if (item->inherits("QQuickTextInput") && item->property("echoMode").toInt() != 0)
        return QString();
    if (item->inherits("QQuickText")) {
        // Text.RichText, AutoText that looks like markup, MarkdownText, StyledText.
        const int format = item->property("textFormat").toInt();
        if (format == 3)
            return QTextDocumentFragment::fromMarkdown(text).toPlainText();
        if (format == 1 || format == 4 || (format == 2 && Qt::mightBeRichText(text)))
            return QTextDocumentFragment::fromHtml(text).toPlainText();
    }
    return text;
}

bool isText(const QQuickItem* item)
{
    return item->inherits("QQuickText") || item->inherits("QQuickTextInput")
        || item->inherits("QQuickTextEdit");
}

class Checker
{
public:
    Checker(QQuickWindow* window, const QUrl& page)
        : m_window(window)
        , m_page(page)
    {
    }

    QStringList run()
    {
        collect(QAccessible::queryAccessibleInterface(m_window), m_tree, 0);
        visit(m_window->contentItem(), QRectF(QPointF(0, 0), m_window->size()), 1.0);
        return m_faults;
    }

private:
    void visit(QQuickItem* item, QRectF inView, qreal opacity)
    {
        if (!item->isVisible())
            return;
        opacity *= item->opacity();
        if (opacity < 0.01)
            return;
        if (isText(item))
            text(item, inView);
        if (item->clip())
            inView &= item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (inView.isEmpty())
            return;
        for (QQuickItem* child : item->childItems())
            visit(child, inView, opacity);
    }

    void text(QQuickItem* item, const QRectF& inView)
    {
        const QString shown = shownText(item);
        if (!saysSomething(shown))
            return;
        const QQmlContext* context = qmlContext(item);
        if (context && context->baseUrl() == m_page)
            return;
        const QRectF painted = item->mapRectToScene(item->boundingRect());
        if ((painted & inView).isEmpty())
            return;
        const QString words = folded(shown);
        if (words.isEmpty())
            return;
        for (const QQuickItem* p = item; p; p = p->parentItem()) {
            const auto node = m_tree.constFind(const_cast<QQuickItem*>(p));
            if (node != m_tree.cend() && node->shown && holds(node->words, words))
                return;
        }
        const QString said = shown.simplified();
        const QString quoted = said.size() > 60 ? said.left(57) + QStringLiteral("…") : said;
        m_faults << QStringLiteral("unread text \"%1\": %2").arg(quoted, describe(item));
    }

    QQuickWindow* m_window;
    QUrl m_page;
    QHash<QObject*, Node> m_tree;
    QStringList m_faults;
};

} // namespace

QStringList ReadingCheck::run(QQuickWindow* window, const QUrl& page)
{
    return Checker(window, page).run();
}
