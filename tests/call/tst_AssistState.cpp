// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The assist model driven by scripted bridge messages and agent actions (tests/call/assist/*.json):
// each script is a list of steps — a message, a fixture to send ("base.json", or {"with": file,
// ...overrides}), an agent action ({"do": ...}) or a checkpoint ({"expect": ...}) that compares
// the model and the signals seen since the previous checkpoint.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include "AssistState.h"

namespace {

// The root must be an object: a root array parses without error and comes back as an empty object.
// Broken JSON stops the whole program through qFatal instead of failing one case.
QJsonObject parse(const QString& text)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("fixture: %s", qPrintable(error.errorString()));
    return doc.object();
}

// "$x<n>" stands for n letters x, so caps can be written without walls of text.
QString fixtureText(const QString& name)
{
    QFile file(QStringLiteral(ORVIX_SOURCE_DIR "/tests/call/assist/") + name);
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression run(QStringLiteral("\\$x(\\d+)"));
    QRegularExpressionMatch m;
    // Each pass expands the first marker left and searches again from the start; the letters put
    // in hold no "$", so the loop ends. "$x3" becomes "xxx". The digits are taken greedily, so a
    // digit right after a marker counts as part of its number: "$x12" is twelve letters, not one
    // letter and a 2.
    while ((m = run.match(text)).hasMatch())
        text.replace(m.capturedStart(), m.capturedLength(), QString(m.captured(1).toInt(), QLatin1Char('x')));
    return text;
}

// Turns the model's variants into the type the fixtures hold, so that == compares like with like,
// nested lists and maps included.
QJsonValue toJson(const QVariant& v) { return QJsonValue::fromVariant(v); }

} // namespace

// Replays the scripts against a bare model, with no call controller, socket or sandbox behind it.
// The steps follow one another without running the event loop, so a timer in the model gets no
// chance to fire between them.
class TestAssistState : public QObject
{
    Q_OBJECT
private slots:
    void handleClaimsOnlyAssistEvents()
    {
        // Events are claimed by their exact name, not by what they hold: an empty message is
        // claimed too, while another name with the same prefix, or with other capitals, is turned
        // down.
        AssistState model;
        for (const char* event :
            { "assist.state", "assist.item", "assist.card", "assist.field", "assist.answer", "assist.disposition" })
            QVERIFY2(model.handle(QString::fromLatin1(event), {}), event);
        QVERIFY(!model.handle(QStringLiteral("assist.sync"), {}));
        QVERIFY(!model.handle(QStringLiteral("Assist.item"), {}));
    }

    void script_data()
    {
        // One row per script file; script() builds a new model for each, so no state carries over
        // from one file to the next.
        QTest::addColumn<QString>("fixture");
        QTest::newRow("snapshot: states for the playbook's ids, field texts") << "snapshot.json";
        QTest::newRow("deltas replace states; card quote and firing") << "deltas.json";
        QTest::newRow("refused: before snapshot, other call, unknown ids") << "refused.json";
        QTest::newRow("re-sync carrying a search's answer beats its placeholder") << "search_race.json";
        QTest::newRow("re-sync keeps a pending search; a new call drops it") << "search_kept.json";
        QTest::newRow("dismissed answers stay gone for the call") << "dismissed.json";
        QTest::newRow("agent actions and what they send") << "actions.json";
        QTest::newRow("caps on texts, numbers and answers") << "caps.json";
        QTest::newRow("reset") << "reset.json";
        QTest::newRow("view: stages, items, cards and counts follow the states") << "view.json";
        QTest::newRow("settling hides only the text settled") << "field_open.json";
    }
    void script()
    {
        QFETCH(QString, fixture);
        AssistState model;
        // The spies and the action recorder are attached before the first step, so the first
        // checkpoint also counts what the opening message sets off.
        QSignalSpy changed(&model, &AssistState::changed);
        QSignalSpy fired(&model, &AssistState::cardFired);
        QSignalSpy suggested(&model, &AssistState::fieldSuggested);
        QJsonArray actions;
        QString searchId;
        // Records what the model asks to be sent, in order, for the checkpoint's "actions" list.
        // Each search overwrites the id kept from the one before, so "$search" in a later step
        // means the latest search.
        connect(&model, &AssistState::actionRequested, this, [&](const QString& event, const QVariantMap& data) {
            if (event == QLatin1String("assist.search")) {
                searchId = data.value(QStringLiteral("id")).toString();
                static const QRegularExpression uuid(
                    QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
                // A failure here leaves only the lambda: the action isn't recorded and the script
                // runs on, until the check after the next checkpoint stops it.
                QVERIFY2(uuid.match(searchId).hasMatch(), qPrintable(searchId));
            }
            actions.append(QJsonObject { { "event", event }, { "data", QJsonObject::fromVariantMap(data) } });
        });

        const QJsonArray steps = parse(fixtureText(fixture)).value("steps").toArray();
        for (int i = 0; i < steps.size(); ++i) {
            // The search id is only known once the search has been sent.
            QString raw = QString::fromUtf8(QJsonDocument(QJsonArray { steps.at(i) }).toJson(QJsonDocument::Compact));
            // Only the step's own text is filled in. A fixture file it names is read further down
            // and would keep a literal "$search", so the id has to stand in the overrides next to
            // "with".
            if (!searchId.isEmpty())
                raw.replace(QStringLiteral("$search"), searchId);
            // A step may be a plain string, while a JSON document is built here from an array,
            // hence the one-element array around the step on the way out and back.
            const QJsonValue stepValue = QJsonDocument::fromJson(raw.toUtf8()).array().at(0);
            const QString where = QStringLiteral("%1 step %2").arg(fixture).arg(i);

            QJsonObject step = stepValue.isString() ? parse(fixtureText(stepValue.toString())) : stepValue.toObject();
            if (step.contains("with")) {
                // take() removes "with" so that it doesn't end up in the message. Overrides
                // replace whole top-level values: {"with": "base.json", "stages": []} sends
                // base.json with an empty stages list, and a nested object is replaced, not
                // merged.
                QJsonObject message = parse(fixtureText(step.take("with").toString()));
                for (auto it = step.begin(); it != step.end(); ++it)
                    message.insert(it.key(), it.value());
                step = message;
            }
            // "event" is looked for first, then "do"; any other step is read as a checkpoint.
            if (step.contains("event")) {
                // The whole step is the message, its "event" key included. A message whose content
                // the model refuses must still be claimed, so the refusal shows only in the next
                // checkpoint.
                QVERIFY2(model.handle(step.value("event").toString(), step), qPrintable(where));
            } else if (step.contains("do")) {
                const QString what = step.value("do").toString();
                const QString arg = step.value("arg").toString();
                if (what == "search")
                    model.search(arg);
                else if (what == "toggleItem")
                    model.toggleItem(arg);
                else if (what == "openCard")
                    model.openCard(arg);
                else if (what == "dismissCard")
                    model.dismissCard(arg);
                else if (what == "dismissAnswer")
                    model.dismissAnswer(arg);
                else if (what == "settleField")
                    model.settleField(arg, step.value("accepted").toBool(), step.value("value").toString());
                else if (what == "reset")
                    model.reset();
                else
                    QFAIL(qPrintable(where + ": unknown action " + what));
            } else {
                checkpoint(model, step.value("expect").toObject(), where, changed, fired, suggested, actions);
                // QVERIFY2 inside checkpoint() returns from that method only; without this test
                // the loop would carry on with later steps after a failed comparison.
                if (QTest::currentTestFailed())
                    return;
            }
        }
    }

private:
    // Compares only the keys named in `expect`. State is read as it stands now, while signals and
    // actions are those since the previous checkpoint. A signal the script doesn't name goes
    // unchecked and is still cleared at the end.
    void checkpoint(const AssistState& model, const QJsonObject& expect, const QString& where, QSignalSpy& changed,
        QSignalSpy& fired, QSignalSpy& suggested, QJsonArray& actions)
    {
        const QByteArray at = where.toUtf8();
        for (auto it = expect.begin(); it != expect.end(); ++it) {
            const QString key = it.key();
            const QByteArray what = at + ": " + key.toUtf8();
            if (key == "changed") {
                // The count is exact: one emission too many fails just like one too few.
                QVERIFY2(changed.count() == it.value().toInt(), what + " = " + QByteArray::number(changed.count()));
            } else if (key == "cardFired") {
                QJsonArray seen;
                for (const auto& args : fired)
                    seen.append(args.at(0).toString());
                QVERIFY2(seen == it.value().toArray(), what + " " + QJsonDocument(seen).toJson(QJsonDocument::Compact));
            } else if (key == "fieldSuggested") {
                QJsonArray seen;
                // Each emission becomes a pair of its first two arguments, such as ["loan_amount",
                // "4500000"], listed in the order emitted.
                for (const auto& args : suggested)
                    seen.append(QJsonArray { args.at(0).toString(), args.at(1).toString() });
                QVERIFY2(seen == it.value().toArray(), what + " " + QJsonDocument(seen).toJson(QJsonDocument::Compact));
            } else if (key == "actions") {
                QVERIFY2(actions == it.value().toArray(), what + " " + QJsonDocument(actions).toJson(QJsonDocument::Compact));
            } else if (key == "coverage") {
                // Per stage: [covered, total, the items' covered flags], the numbers the panel shows.
                QJsonArray seen;
                // The two counts are the stage's own, not recounted from the flags, so a count
                // that disagrees with its items shows up. Two covered items out of three read [2,
                // 3, [true, false, true]].
                for (const QVariant& v : model.stages()) {
                    const QVariantMap stage = v.toMap();
                    QJsonArray flags;
                    for (const QVariant& item : stage.value(QStringLiteral("items")).toList())
                        flags.append(item.toMap().value(QStringLiteral("covered")).toBool());
                    seen.append(QJsonArray { stage.value(QStringLiteral("covered")).toInt(),
                        stage.value(QStringLiteral("total")).toInt(), flags });
                }
                QVERIFY2(seen == it.value().toArray(), what + " " + QJsonDocument(seen).toJson(QJsonDocument::Compact));
            } else if (key == "answers") {
                // Each expected entry names only the keys that matter to the case.
                const QJsonArray got = QJsonArray::fromVariantList(model.answers());
                const QJsonArray want = it.value().toArray();
                const QByteArray dump = " " + QJsonDocument(got).toJson(QJsonDocument::Compact).left(600);
                // Entries are compared by position, so the sizes must agree first; an extra answer
                // fails even when the named keys match.
                QVERIFY2(got.size() == want.size(), what + dump);
                for (int i = 0; i < want.size(); ++i) {
                    const QJsonObject w = want.at(i).toObject();
                    // A key the answer lacks gives an undefined value, which doesn't equal an
                    // expected null, false or empty text.
                    for (auto f = w.begin(); f != w.end(); ++f)
                        QVERIFY2(got.at(i).toObject().value(f.key()) == f.value(), what + dump);
                }
            } else {
                // Four maps are read through their getters; any other key is taken as the name of
                // a property of the model. Unlike for answers, the whole value must match, so a
                // key too many fails.
                const QJsonValue got = toJson(key == "itemStates" ? model.itemStates()
                        : key == "cardStates"                       ? model.cardStates()
                        : key == "suggestedFields"                  ? model.suggestedFields()
                        : key == "rejectedFields"                   ? model.rejectedFields()
                                                                    : model.property(key.toLatin1().constData()));
                QVERIFY2(!got.isUndefined(), what + ": no such key");
                QVERIFY2(got == it.value(),
                    what + " = " + QJsonDocument(QJsonArray { got }).toJson(QJsonDocument::Compact).left(600));
            }
        }
        // Reached only when every comparison held. Without the clearing, a card fired before one
        // checkpoint would be listed again at the next.
        changed.clear();
        fired.clear();
        suggested.clear();
        actions = QJsonArray();
    }
};

// The model is tested without a GUI, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestAssistState)
#include "tst_AssistState.moc"
