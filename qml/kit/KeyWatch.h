// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QEvent;

/// Tells of every key pressed in a window (any object that takes the window's events), before the window
/// hands it to the item with the keyboard (which may take it, so that no item of a page would see it). What
/// waits for the pointer to move waits for the keyboard too: an agent on the keyboard is not resting. GUI
/// thread only.
///
/// One that is `ahead` hears the key before the window's other watchers, and may `swallow` it: they still
/// hear it, no item of the window gets it, nor its repeats or its release.
class KeyWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* window READ window WRITE setWindow NOTIFY windowChanged)
    /// Hears a key before the window's other watchers (set before the window).
    Q_PROPERTY(bool ahead READ ahead WRITE setAhead NOTIFY aheadChanged)

public:
    explicit KeyWatch(QObject* parent = nullptr);
    ~KeyWatch() override;

    QObject* window() const;
    void setWindow(QObject* window);
    bool ahead() const { return m_ahead; }
    void setAhead(bool ahead);

    /// From a `pressed` handler of one that is `ahead`: the key goes to no item.
    Q_INVOKABLE void swallow();

signals:
    /// A key went down in the window (a held key repeating counts again).
    void pressed();
    void windowChanged();
    void aheadChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Where the filter sits: the application, to come before the window's own filters, or the window.
    QObject* filtered() const;

    QPointer<QObject> m_window;
    bool m_ahead = false;
    bool m_swallowAsked = false;
    // The key swallowed, until its release, and its press on the way to the window's items.
    int m_swallowedKey = 0;
    const QEvent* m_swallowedPress = nullptr;
};
