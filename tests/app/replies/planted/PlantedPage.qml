// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// Not built: a page that asks the backend itself.
import QtQuick

Item {
    Component.onCompleted: {
        const request = new XMLHttpRequest()
        request.open("POST", "https://planted.example/v1/graphql")
        request.send(JSON.stringify({ query: "query PlantedFromQml { orvix_agent { id } }" }))
    }
}
