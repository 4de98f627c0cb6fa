// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import "../../qml/profile/ProfileLogic.js" as Logic

TestCase {
    name: "ProfileLogic"

    function test_lines_data() {
        return [
            { tag: "name", name: "Asha", handle: "asha", role: "agent", wantName: "Asha", wantHandle: "@asha", wantRole: "Agent" },
            { tag: "missing claims", name: "", handle: "", role: "", wantName: "Orvix user", wantHandle: "", wantRole: "" },
            { tag: "blank name kept", name: "   ", handle: "a", role: "super_admin", wantName: "   ", wantHandle: "@a", wantRole: "Super_admin" },
            { tag: "untrimmed name", name: " alpha  beta ", handle: "", role: "Admin", wantName: " alpha  beta ", wantHandle: "", wantRole: "Admin" },
            { tag: "markup stays text", name: "<b>x</b>", handle: "<i>", role: "<img src=x>", wantName: "<b>x</b>", wantHandle: "@<i>", wantRole: "<img src=x>" }
        ]
    }
    function test_lines(d) {
        compare(Logic.nameLine(d.name, "Orvix user"), d.wantName)
        compare(Logic.handleLine(d.handle), d.wantHandle)
        compare(Logic.roleText(d.role), d.wantRole)
    }

    // Only https with a host is ever requested.
    function test_avatarSource_data() {
        return [
            { tag: "https", url: "https://cdn.example.com/a.png", ok: true },
            { tag: "https upper-case scheme", url: "HTTPS://cdn.example.com/a.png?s=64#x", ok: true },
            { tag: "https host only", url: "https://cdn.example.com", ok: true },
            { tag: "empty", url: "", ok: false },
            { tag: "http", url: "http://cdn.example.com/a.png", ok: false },
            { tag: "file", url: "file:///etc/passwd", ok: false },
            { tag: "data", url: "data:image/png;base64,iVBORw0KGgo=", ok: false },
            { tag: "qrc", url: "qrc:/qt/qml/OrvixDialer/a.png", ok: false },
            { tag: "image provider", url: "image://theme/a", ok: false },
            { tag: "no scheme", url: "cdn.example.com/a.png", ok: false },
            { tag: "scheme-relative", url: "//cdn.example.com/a.png", ok: false },
            { tag: "no host", url: "https:///a.png", ok: false },
            { tag: "credentials", url: "https://user@evil.example/a.png", ok: false },
            { tag: "leading blank", url: " https://cdn.example.com/a.png", ok: false },
            { tag: "https inside", url: "ftp://x/https://cdn.example.com", ok: false }
        ]
    }
    function test_avatarSource(d) {
        compare(Logic.avatarSource(d.url), d.ok ? d.url : "")
    }

    function test_column_data() {
        return [
            { tag: "wide", area: 1000, overflow: false, width: 640, left: 180 },
            { tag: "wide, overflowing", area: 1000, overflow: true, width: 640, left: 180 },
            { tag: "narrow, fits", area: 600, overflow: false, width: 600, left: 0 },
            { tag: "narrow, overflowing", area: 600, overflow: true, width: 586, left: 7 },
            { tag: "nothing", area: 0, overflow: true, width: 0, left: 0 }
        ]
    }
    function test_column(d) {
        const w = Logic.columnWidth(d.area, d.overflow)
        compare(w, d.width)
        compare(Logic.columnLeft(d.area, w), d.left)
    }
}
