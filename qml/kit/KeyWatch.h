// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

/// Tells of every key pressed in a window (any object that takes the window's events), before the window
/// hands it to the item with the keyboard (which may take it, so that no item of a page would see it). What
/// waits for the pointer to move waits for the keyboard too: an agent on the keyboard is not resting. GUI
/// thread only.
class KeyWatch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* window READ window WRITE setWindow NOTIFY windowChanged)

public:
    explicit KeyWatch(QObject* parent = nullptr);

    QObject* window() const;
    void setWindow(QObject* window);

signals:
    /// A key went down in the window (a held key repeating counts again).
    void pressed();
    void windowChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QObject> m_window;
};
