// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Sign-in: the code's text message (the development and the production request), its check, the
// renewal of the session, the sign-out, and the captcha.
#pragma once

#include <QSignalSpy>
#include <QUrl>

#include "AuthService.h"
#include "CapSolver.h"
#include "Endpoints.h"
#include "ReplyProbe.h"
#include "Store.h"

namespace EveryReply {

// Rows that share a drive differ in their match, which decides the request that gets the altered
// answer: solve runs the same way for the challenge and the redeem.
inline QList<Operation> signInOperations()
{
    // Operation::rest() knows a REST row by its leading slash, so the match is a path. The step's
    // name is appended without a separator, so the path has to end in a slash.
    const QString captcha = QUrl(Endpoints::CapApi).path();
    const auto sendCode = [](Probe& p) {
        CapSolver cap(p.gql());
        AuthService auth(p.gql(), &cap, p.store());
        // Both spies stand before sendOtp, so a signal emitted during the call is caught too.
        QSignalSpy sent(&auth, &AuthService::otpSent);
        QSignalSpy refused(&auth, &AuthService::otpError);
        p.arm();
        auth.sendOtp(kAgentPhone);
        QVERIFY(p.wait([&] { return !sent.isEmpty() || !refused.isEmpty(); }));
        // The development request goes on to the code whatever it was answered: only its warning
        // tells.
        p.failed(!refused.isEmpty() || p.logged("[Auth] dev OTP send reported:"));
    };
    const auto solve = [](Probe& p) {
        CapSolver cap(p.gql());
        // Unset until the callback runs; an empty string then means success, which is why the wait
        // asks for has_value() and not for the text.
        std::optional<QString> error;
        p.arm();
        cap.solve(Endpoints::CapApi, [&](const QString& token, const QString& e) {
            // An answer with neither error nor token counts as a failure.
            error = e.isEmpty() && token.isEmpty() ? QStringLiteral("no token") : e;
        });
        QVERIFY(p.wait([&] { return error.has_value(); }));
        p.failed(!error->isEmpty());
    };
    // RegisterV5 passes an empty unread text only to reach the next field, production.
    return {
        { "RegisterV2", "RegisterV2", "AuthService.cpp", sendCode },
        { "RegisterV5", "RegisterV5", "AuthService.cpp", sendCode, {}, true },
        { "VerifyOTPV5", "VerifyOTPV5", "AuthService.cpp",
            [](Probe& p) {
                QSignalSpy in(p.session().auth(), &AuthService::loggedIn);
                QSignalSpy refused(p.session().auth(), &AuthService::loginError);
                p.arm();
                p.session().auth()->verifyOtp(kAgentPhone, kAgentCode);
                QVERIFY(p.wait([&] { return !in.isEmpty() || !refused.isEmpty(); }));
                p.failed(!refused.isEmpty());
            } },
        { "RefreshTokenV5", "RefreshTokenV5", "AuthService.cpp",
            [](Probe& p) {
                // The sandbox's reset forgot the session's refresh token.
                QVERIFY(signIn(*p.session().auth()));
                // Read after the sign-in and before the renewal, as the token to compare with.
                const QString before = p.store()->authToken();
                std::optional<bool> ok;
                p.arm();
                p.session().auth()->refresh([&](bool renewed) { ok = renewed; });
                QVERIFY(p.wait([&] { return ok.has_value(); }));
                // A renewal that fails must leave the earlier token in the store; one that
                // succeeds is not compared.
                QVERIFY(*ok || p.store()->authToken() == before);
                p.failed(!*ok);
            } },
        { "Logout", "Logout", "AuthService.cpp",
            [](Probe& p) {
                bool done = false;
                p.arm();
                p.session().auth()->logout([&] { done = true; });
                QVERIFY(p.wait([&] { return done; }));
                // Reported as gone through for each answer shape; what the row really checks is
                // that the callback comes.
                p.failed(false);
            },
            "sign-out is local: the request is sent and its answer only ends the wait" },
        { "captcha challenge", captcha + "challenge", "CapSolver.cpp", solve },
        { "captcha redeem", captcha + "redeem", "CapSolver.cpp", solve },
    };
}

} // namespace EveryReply
