// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QPointer>
#include <utility>

/// Wraps a reply callback so that it does nothing once `receiver` has been destroyed: network
/// replies can finish after the object that asked for them is gone.
template<class Receiver, class Callback> auto guardedBy(Receiver* receiver, Callback callback)
{
    return [alive = QPointer<Receiver>(receiver), callback = std::move(callback)](auto&&... args) {
        if (alive)
            callback(std::forward<decltype(args)>(args)...);
    };
}
