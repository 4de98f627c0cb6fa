// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QAnimationDriver>

/// An animation clock that moves only when told to, so a shot shows the same frame every run.
/// Lives and is advanced on the GUI thread (the shots run the basic render loop).
class ManualAnimationDriver : public QAnimationDriver
{
    Q_OBJECT

public:
    explicit ManualAnimationDriver(QObject* parent = nullptr);

    /// Moves the clock on by `ms` and lets every running animation take its step.
    void advanceBy(qint64 ms);
    qint64 elapsed() const override;

private:
    qint64 m_elapsed = 0;
};
