// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#include "TrayIcon.h"

#include <QCoreApplication>
#include <QFont>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWindow>

#include "AppIdentity.h"

namespace {
// Puts the program in the system tray and turns clicks on the icon, its menu and its messages into
// requests to raise the window or quit. The constructor wires everything before it shows the icon.
// watchWindow() comes later, once there is a window, and uses showMessage() for its own notice.
const QString kLogo = QStringLiteral(":/qt/qml/OrvixDialer/assets/logo.svg");
}

QIcon TrayIcon::icon()
{
    QIcon logo(kLogo);
    // An icon made from a path can be non-null though its file cannot be drawn, so one rendering
    // is tried before it is trusted.
    if (!logo.isNull() && !logo.pixmap(64, 64).isNull())
        return logo;
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x25, 0x63, 0xEB));
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 16, 16);
    p.setPen(Qt::white);
    QFont font = p.font();
    font.setPixelSize(38);
    font.setWeight(QFont::Bold);
    p.setFont(font);
    p.drawText(pixmap.rect(), Qt::AlignCenter, AppIdentity::applicationName.left(1));
    // Painting must end before the pixmap is handed to the icon.
    p.end();
    return QIcon(pixmap);
}

TrayIcon::TrayIcon(QObject* parent)
    : QObject(parent)
    , m_tray(new QSystemTrayIcon(icon(), this))
    , m_menu(new QMenu)
{
    m_tray->setToolTip(AppIdentity::applicationName);
    m_menu->addAction(QStringLiteral("Open Dialer"), this, &TrayIcon::raiseRequested);
    m_menu->addSeparator();
    m_menu->addAction(QStringLiteral("Quit"), this, [this] {
        // Sent before quit(), so directly connected listeners act while the event loop is still
        // running.
        emit quitRequested();
        QCoreApplication::quit();
    });
    m_tray->setContextMenu(m_menu);
    connect(m_tray, &QSystemTrayIcon::messageClicked, this, &TrayIcon::raiseRequested);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Trigger is a plain click. A right click arrives as another reason and only opens the
        // menu.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            emit raiseRequested();
    });
    m_tray->setVisible(true);
}

TrayIcon::~TrayIcon()
{
    // The menu has no parent, as a QMenu accepts only a widget, and setContextMenu() does not take
    // ownership.
    delete m_menu;
}

void TrayIcon::watchWindow(QWindow* window)
{
    if (!window)
        return;
    connect(window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        // The flag belongs to this object and is never reset, so all watched windows share one
        // notice.
        if (visibility != QWindow::Hidden || m_stillRunningShown)
            return;
        m_stillRunningShown = true;
        showMessage(QStringLiteral("Orvix Dialer is still running"),
            QStringLiteral("You'll be alerted here when a call comes in. Right-click the tray icon to Quit."),
            6000);
    });
}

void TrayIcon::showMessage(const QString& title, const QString& text, int durationMs)
{
    m_tray->showMessage(title, text, QSystemTrayIcon::Information, durationMs);
}
