// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "ReadingCheck.h"

#include <QAccessible>
#include <QFile>
#include <QHash>
#include <QJSEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocumentFragment>
#include <QUrl>
#include <QXmlStreamReader>
#include <algorithm>

#include "ItemNames.h"

namespace {

// What the tree says of one node, each text as folded words.
struct Node
{
    QString name;
    QString description;
    QString value;
    QAccessible::Role role = QAccessible::NoRole;
    bool shown = false;
    // The nearest node above it in the tree.
    QObject* parent = nullptr;

    // A node that groups others (a window, a dialog, a list, a pane).
    bool container() const
    {
        static const QList<QAccessible::Role> containers { QAccessible::NoRole, QAccessible::Client,
            QAccessible::Grouping, QAccessible::Pane, QAccessible::Window, QAccessible::LayeredPane,
            QAccessible::Border, QAccessible::Whitespace, QAccessible::Section, QAccessible::Form,
            QAccessible::Dialog, QAccessible::List, QAccessible::Table, QAccessible::Tree };
        return containers.contains(role);
    }
    // A node a reader announces by its name when it opens.
    bool titled() const { return role == QAccessible::Dialog || role == QAccessible::Window; }
    // One with nothing to say: a reader passes through it.
    bool bare() const { return name.isEmpty() && description.isEmpty() && value.isEmpty() && container(); }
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

// Whether one of two texts says the other again: the same words, or a sentence held whole.
bool repeats(const QString& a, const QString& b)
{
    if (a.isEmpty() || b.isEmpty())
        return false;
    if (a == b)
        return true;
    const QString& shorter = a.size() < b.size() ? a : b;
    return shorter.count(QChar(u' ')) >= 2 && holds(a.size() < b.size() ? b : a, shorter);
}

// Whether a reader says `words` on this node: its name, description or value.
bool says(const Node& node, const QString& words)
{
    return holds(node.name, words) || holds(node.description, words) || holds(node.value, words);
}

// The tree as a screen reader walks it: each node's children, from the window down.
void collect(QAccessibleInterface* node, QObject* parent, QHash<QObject*, Node>& out, int depth)
{
    if (!node || !node->isValid() || depth > 200)
        return;
    QObject* o = node->object();
    if (o) {
        if (out.contains(o))
            return;
        out.insert(o,
            Node { folded(node->text(QAccessible::Name)), folded(node->text(QAccessible::Description)),
                folded(node->text(QAccessible::Value)), node->role(), !node->state().invisible, parent });
    }
    const int count = node->childCount();
    for (int i = 0; i < count; ++i)
        collect(node->child(i), o ? o : parent, out, depth + 1);
}

using ItemNames::typeName;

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

QString quoted(const QString& text)
{
    const QString said = text.simplified();
    return said.size() > 60 ? said.left(57) + QStringLiteral("…") : said;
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

// The words a canvas draws: its own paint handler is run once more with the context's text
// calls noted, and drawing as before.
QString canvasWords(QQuickItem* canvas)
{
    QQmlEngine* engine = qmlEngine(canvas);
    if (!engine || !canvas->property("available").toBool())
        return QString();
    static const char* const kNote = R"((function (c) {
        const ctx = c.context
        if (!ctx)
            return ""
        const words = []
        const fill = ctx.fillText
        const stroke = ctx.strokeText
        ctx.fillText = function (t) { words.push(String(t)); return fill.apply(ctx, arguments) }
        ctx.strokeText = function (t) { words.push(String(t)); return stroke.apply(ctx, arguments) }
        try {
            c.paint(Qt.rect(0, 0, c.width, c.height))
        } finally {
            delete ctx.fillText
            delete ctx.strokeText
        }
        return words.join(" ")
    }))";
    const QJSValue note = engine->evaluate(QString::fromLatin1(kNote));
    const QJSValue words = note.call({ engine->toScriptValue(static_cast<QObject*>(canvas)) });
    return words.isError() ? QString() : words.toString();
}

// The words of an SVG image's text elements; a raster image's pixels are not read.
QString imageWords(const QQuickItem* image)
{
    static QHash<QString, QString> known;
    const QUrl source = image->property("source").toUrl();
    const QString key = source.toString();
    const auto it = known.constFind(key);
    if (it != known.cend())
        return *it;
    QByteArray svg;
    if (source.scheme() == QLatin1String("data")) {
        const QByteArray encoded = source.toEncoded();
        const qsizetype comma = encoded.indexOf(',');
        const QByteArray head = encoded.left(comma);
        if (comma > 0 && head.startsWith("data:image/svg"))
            svg = head.contains(";base64")
                ? QByteArray::fromBase64(QByteArray::fromPercentEncoding(encoded.mid(comma + 1)))
                : QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    } else if (source.path().endsWith(QLatin1String(".svg"))) {
        QFile file(source.scheme() == QLatin1String("qrc") ? QLatin1Char(':') + source.path()
                                                           : source.toLocalFile());
        if (file.open(QIODevice::ReadOnly))
            svg = file.readAll();
    }
    QStringList words;
    QXmlStreamReader xml(svg);
    int inText = 0;
    while (!svg.isEmpty() && !xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("text"))
            ++inText;
        else if (xml.isEndElement() && xml.name() == QLatin1String("text"))
            --inText;
        else if (xml.isCharacters() && inText > 0)
            words << xml.text().toString();
    }
    return known.insert(key, words.join(QLatin1Char(' ')).simplified()).value();
}

class Checker
{
public:
    Checker(QQuickWindow* window, const QUrl& page, bool shownOnly = false)
        : m_window(window)
        , m_page(page)
        , m_shownOnly(shownOnly)
    {
    }

    QStringList run()
    {
        if (!m_shownOnly) {
            collect(QAccessible::queryAccessibleInterface(m_window), nullptr, m_tree, 0);
            twice();
        }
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
            read(item, shownText(item), inView, QStringLiteral("unread text"));
        else if (item->inherits("QQuickCanvasItem"))
            read(item, canvasWords(item), inView, QStringLiteral("unread words drawn"));
        else if (item->inherits("QQuickImage"))
            read(item, imageWords(item), inView, QStringLiteral("unread words in an image"));
        if (item->clip())
            inView &= item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
        if (inView.isEmpty())
            return;
        for (QQuickItem* child : item->childItems())
            visit(child, inView, opacity);
    }

    void read(QQuickItem* item, const QString& shown, const QRectF& inView, const QString& fault)
    {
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
        if (m_shownOnly) {
            const QRect at = (painted & inView).toAlignedRect();
            m_faults << QStringLiteral("%1,%2 %3x%4 %5")
                            .arg(at.x())
                            .arg(at.y())
                            .arg(at.width())
                            .arg(at.height())
                            .arg(words);
            return;
        }
        // A label that stays out of the tree names the control that says its words.
        if (const auto* by = qobject_cast<const QQuickItem*>(item->property("readBy").value<QObject*>())) {
            const auto node = m_tree.constFind(const_cast<QQuickItem*>(by));
            if (node != m_tree.cend() && node->shown && says(*node, words))
                return;
        } else {
            // The text's own node, or the nearest one above it that says anything: what a reader
            // lands on there is all it hears of the text.
            for (const QQuickItem* p = item; p; p = p->parentItem()) {
                const auto node = m_tree.constFind(const_cast<QQuickItem*>(p));
                if (node == m_tree.cend() || node->bare())
                    continue;
                if (node->shown && says(*node, words))
                    return;
                // A text being typed out, its own node named with the whole of it.
                if (p == item && node->shown && node->name.startsWith(words))
                    return;
                break;
            }
        }
        m_faults << QStringLiteral("%1 \"%2\": %3").arg(fault, quoted(shown), describe(item));
    }

    // Words a reader hears twice over on one spot: a node's description repeating its name, a
    // text node repeating the title of a dialog holding it. (A node faded out is reported
    // invisible, and so not heard.)
    void twice()
    {
        for (auto it = m_tree.cbegin(); it != m_tree.cend(); ++it) {
            const Node& node = it.value();
            auto* item = qobject_cast<QQuickItem*>(it.key());
            if (!item || !node.shown || node.name.isEmpty())
                continue;
            const QQmlContext* context = qmlContext(item);
            if (context && context->baseUrl() == m_page)
                continue;
            // A field's description is its placeholder, which Qt sets itself.
            if (node.role != QAccessible::EditableText && repeats(node.name, node.description)) {
                m_faults << QStringLiteral("read twice \"%1\": %2").arg(quoted(node.name), describe(item));
                continue;
            }
            if (node.role != QAccessible::StaticText)
                continue;
            // A reader announces a dialog by its title as it opens.
            for (QObject* p = node.parent; p; p = m_tree.value(p).parent) {
                if (m_tree.value(p).name == node.name && m_tree.value(p).titled()) {
                    m_faults
                        << QStringLiteral("read twice \"%1\": %2").arg(quoted(node.name), describe(item));
                    break;
                }
            }
        }
    }

    QQuickWindow* m_window;
    QUrl m_page;
    bool m_shownOnly;
    QHash<QObject*, Node> m_tree;
    QStringList m_faults;
};

} // namespace

QStringList ReadingCheck::run(QQuickWindow* window, const QUrl& page)
{
    return Checker(window, page).run();
}

QStringList ReadingCheck::shown(QQuickWindow* window, const QUrl& page)
{
    return Checker(window, page, true).run();
}

QStringList ReadingCheck::checked(QQuickWindow* window)
{
    QStringList names;
    QList<QAccessibleInterface*> todo { QAccessible::queryAccessibleInterface(window) };
    QSet<QAccessibleInterface*> seen;
    while (!todo.isEmpty()) {
        QAccessibleInterface* node = todo.takeLast();
        if (!node || !node->isValid() || seen.contains(node))
            continue;
        seen.insert(node);
        if (node->state().checked && !node->state().invisible)
            names << node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            todo << node->child(i);
    }
    names.sort();
    return names;
}
