// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include <QTest>

#include "MicrophonePermission.h"

using Status = MicrophonePermission::Status;

// Checks that a permission request is answered later through the event loop, whether the status is
// the platform's own or a test override, and that destroying the request's context object cancels
// the answer.
class TestMicrophonePermission : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each test function, even a failed one, so an override cannot leak
    // into the next case.
    void cleanup() { MicrophonePermission::resetForTesting(); }

    void grantedOnThisPlatform()
    {
        QCOMPARE(MicrophonePermission::status(), Status::Granted);
        QList<Status> answers;
        MicrophonePermission::request(this, [&answers](Status s) { answers << s; });
        QVERIFY(answers.isEmpty()); // never answered during the request
        QTRY_COMPARE(answers, QList<Status> { Status::Granted });
    }

    void seamChoosesStatusAndAnswer()
    {
        // The two values differ so that the status before the request and the answer to it are
        // checked separately.
        MicrophonePermission::overrideForTesting(Status::Undetermined, Status::Denied);
        QCOMPARE(MicrophonePermission::status(), Status::Undetermined);
        QList<Status> answers;
        MicrophonePermission::request(this, [&answers](Status s) { answers << s; });
        QTRY_COMPARE(answers, QList<Status> { Status::Denied });

        MicrophonePermission::resetForTesting();
        QCOMPARE(MicrophonePermission::status(), Status::Granted);
    }

    void answerDroppedWithItsContext()
    {
        bool answered = false;
        auto* context = new QObject;
        MicrophonePermission::request(context, [&answered](Status) { answered = true; });
        delete context;
        // Runs the event loop so that an answer still pending would arrive and set the flag;
        // without it the check below would pass trivially.
        QTest::qWait(50);
        QVERIFY(!answered);
    }
};

QTEST_GUILESS_MAIN(TestMicrophonePermission)
#include "tst_MicrophonePermission.moc"
