// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// The bridge's assist events, one JSON message per line, applied in order to one call's state.
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include "AssistState.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    Fuzz::quiet();
    // The state's search time-outs are timers: they want an application object to belong to.
    new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    AssistState state;
    for (const QByteArray& line : Fuzz::bytes(data, size).split('\n')) {
        const QJsonObject message = QJsonDocument::fromJson(line).object();
        state.handle(message.value(QStringLiteral("event")).toString(), message);
    }
    Fuzz::require(state.stages().size() <= AssistState::kMaxStages);
    Fuzz::require(state.cards().size() <= AssistState::kMaxCards);
    Fuzz::require(state.answers().size() <= AssistState::kMaxAnswers);
    Fuzz::require(state.suggestedFields().size() <= AssistState::kMaxFields);
    (void)state.fieldSuggestions();
    state.reset();
    return 0;
}
