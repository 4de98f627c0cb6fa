// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
import QtQuick
import QtTest
import OrvixDialer

// Keyboard, paste, focus and fit of the sign-in screen.
Item {
    id: host
    width: 1100
    height: 720

    Component {
        id: screenComponent
        LoginScreen {}
    }

    // Puts text on the clipboard the way an agent copies a code from a message.
    TextInput { id: clip; visible: false }

    TestCase {
        name: "LoginScreenInput"
        when: windowShown

        function init() {
            auth._reset()
            host.width = 1100
            host.height = 720
        }

        function make() {
            const s = createTemporaryObject(screenComponent, host, { "previewMode": false })
            verify(s)
            tryVerify(() => s.phoneField.activeFocus)
            return s
        }

        function typeText(text) {
            for (const ch of text)
                keyClick(ch)
        }

        function paste(field, text) {
            clip.text = text
            clip.selectAll()
            clip.copy()
            field.paste()
        }

        function makeInCodeStep() {
            const s = make()
            typeText("9876543210")
            keyClick(Qt.Key_Return)
            auth._codeSent()
            auth.calls = []
            return s
        }

        function test_numberFieldHasFocusWhenShown() {
            const s = make()
            verify(s.phoneField.activeFocus)
            typeText("98")
            compare(s.phoneField.text, "98")
        }

        function test_numberFilter_data() {
            return [
                { tag: "digits", before: "", paste: "9876543210", after: "9876543210" },
                { tag: "fifteen", before: "", paste: "123456789012345", after: "123456789012345" },
                { tag: "sixteen", before: "", paste: "1234567890123456", after: "" },
                { tag: "spaces", before: "98", paste: "76 54", after: "98" },
                { tag: "plus", before: "", paste: "+919876543210", after: "" },
                { tag: "letters", before: "1", paste: "abc", after: "1" },
            ]
        }
        function test_numberFilter(data) {
            const s = make()
            typeText(data.before)
            paste(s.phoneField, data.paste)
            compare(s.phoneField.text, data.after)
        }

        // A code pasted into a box spreads over the row; a complete row is submitted once.
        function test_codePaste_data() {
            return [
                { tag: "six into first", typed: "", box: 0, paste: "123456", code: "123456", submitted: true, focus: 5 },
                { tag: "six into fourth", typed: "", box: 3, paste: "123456", code: "123", submitted: false, focus: 5 },
                { tag: "four after two typed", typed: "78", box: 2, paste: "1234", code: "781234", submitted: true, focus: 5 },
                { tag: "six after one typed", typed: "9", box: 1, paste: "123456", code: "912345", submitted: true, focus: 5 },
                { tag: "too long", typed: "", box: 0, paste: "12345678", code: "123456", submitted: true, focus: 5 },
                { tag: "with spaces", typed: "", box: 0, paste: "123 456", code: "", submitted: false, focus: 0 },
                { tag: "with letters", typed: "", box: 0, paste: "12a456", code: "", submitted: false, focus: 0 },
            ]
        }
        function test_codePaste(data) {
            const s = makeInCodeStep()
            typeText(data.typed)
            s.boxes[data.box].field.forceActiveFocus()
            paste(s.boxes[data.box].field, data.paste)
            compare(s.otpValue(), data.code)
            compare(auth.calls.filter(c => c.name === "verifyOtp").length, data.submitted ? 1 : 0)
            if (data.submitted)
                compare(auth.calls[0].args, ["+919876543210", data.code])
            verify(s.boxes[data.focus].field.activeFocus)
        }

        // Backspace empties one box a press, stepping back over empty boxes as it goes, so a
        // wrong code cleared with as many presses as it has digits is retyped clean.
        function test_backspace_data() {
            return [
                { tag: "one from a filled last box", typed: "123456", presses: 1, left: "12345", focus: 5 },
                { tag: "two from a filled last box", typed: "123456", presses: 2, left: "1234", focus: 4 },
                { tag: "six clear the whole code", typed: "123456", presses: 6, left: "", focus: 0 },
                { tag: "from the empty box after two digits", typed: "12", presses: 1, left: "1", focus: 1 },
                { tag: "empty first box", typed: "", presses: 1, left: "", focus: 0 },
            ]
        }
        function test_backspace(data) {
            const s = makeInCodeStep()
            typeText(data.typed)
            for (let i = 0; i < data.presses; ++i)
                keyClick(Qt.Key_Backspace)
            compare(s.otpValue(), data.left)
            verify(s.boxes[data.focus].field.activeFocus)
        }

        // A wrong code cleared with six presses and retyped goes out as typed.
        function test_retypeAfterClearing() {
            const s = makeInCodeStep()
            typeText("000000")
            keyClick(Qt.Key_Return)
            compare(auth.calls.filter(c => c.name === "verifyOtp").length, 1)
            auth._loginRefused("Invalid OTP. Please check the code and try again.")
            auth.calls = []
            for (let i = 0; i < 6; ++i)
                keyClick(Qt.Key_Backspace)
            typeText("123456")
            keyClick(Qt.Key_Return)
            const sent = auth.calls.filter(c => c.name === "verifyOtp")
            compare(sent.length, 1)
            compare(sent[0].args, ["+919876543210", "123456"])
        }

        // While a request is in flight, Return, Enter and paste start nothing: the first action
        // of each row does send, so the fixture can fault.
        function test_busyIgnoresKeys_data() {
            return [
                { tag: "return in number field", step: "phone", key: Qt.Key_Return, name: "sendOtp" },
                { tag: "enter in number field", step: "phone", key: Qt.Key_Enter, name: "sendOtp" },
                { tag: "return in a box", step: "otp", key: Qt.Key_Return, name: "verifyOtp" },
                { tag: "enter in a box", step: "otp", key: Qt.Key_Enter, name: "verifyOtp" },
                { tag: "paste in a box", step: "otp", key: "paste", name: "verifyOtp" },
            ]
        }
        function test_busyIgnoresKeys(data) {
            const s = data.step === "phone" ? make() : makeInCodeStep()
            if (data.step === "phone") {
                typeText("9876543210")
            } else if (data.key === "paste") {
                paste(s.boxes[0].field, "123456")
            } else {
                typeText("123456")
            }
            if (data.key !== "paste")
                keyClick(data.key)
            compare(auth.calls.map(c => c.name), [data.name])
            verify(s.busyNow)

            if (data.key === "paste") {
                s.boxes[5].field.forceActiveFocus()
                paste(s.boxes[5].field, "654321")
            } else {
                keyClick(Qt.Key_Return)
                keyClick(Qt.Key_Enter)
            }
            compare(auth.calls.map(c => c.name), [data.name], "one request only")
        }

        // Tab walks the step's controls in reading order, links included.
        function test_tabOrder_data() {
            return [
                { tag: "phone", step: "phone", order: ["phoneField", "primaryBtn"] },
                { tag: "otp, resend ready", step: "otp", order: ["otp5", "resendLink", "primaryBtn", "changeLink"] },
            ]
        }
        function test_tabOrder(data) {
            const s = data.step === "phone" ? make() : makeInCodeStep()
            if (data.step === "phone") {
                typeText("98")
            } else {
                typeText("123456")
                s.resendSecs = 0
            }
            const items = {
                "phoneField": s.phoneField, "primaryBtn": s.form.primaryBtn, "otp5": s.boxes[5].field,
                "resendLink": s.form.resendLink, "changeLink": s.form.changeLink
            }
            verify(items[data.order[0]].activeFocus)
            for (let i = 1; i < data.order.length; ++i) {
                keyClick(Qt.Key_Tab)
                verify(items[data.order[i]].activeFocus, data.order[i])
            }
        }

        function test_linksFromKeyboard() {
            const s = makeInCodeStep()
            typeText("12")
            s.resendSecs = 0
            s.form.resendLink.forceActiveFocus()
            keyClick(Qt.Key_Space)
            compare(auth.calls.map(c => [c.name, c.args]), [["sendOtp", ["+919876543210"]]])
            compare(s.otpValue(), "")
            compare(s.resendSecs, 60)
            auth._codeSent()
            s.form.changeLink.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(s.step, "phone")
            verify(s.phoneField.activeFocus)
        }

        // Every shown item of the form lies inside the window, in both steps, down to the minimum
        // window of 360 x 560; the panel appears only where it leaves the form clear.
        function test_fits_data() {
            return [
                { tag: "minimum", w: 360, h: 560, pitch: false },
                { tag: "400", w: 400, h: 600, pitch: false },
                { tag: "1199", w: 1199, h: 720, pitch: false },
                { tag: "1200", w: 1200, h: 720, pitch: true },
                { tag: "1440", w: 1440, h: 900, pitch: true },
            ]
        }
        function test_fits(data) {
            host.width = data.w
            host.height = data.h
            const s = makeInCodeStep()
            s.otpInvalid = true
            tryCompare(s.form, "formShift", 0)
            compare(s.pitch.visible, data.pitch)
            for (const step of ["phone", "otp"]) {
                s.step = step
                const outside = []
                walk(s, s.form, (item, r) => {
                    if (r.x < -0.5 || r.x + r.width > data.w + 0.5 || r.y + r.height > data.h + 0.5)
                        outside.push(step + ": " + (item.text !== undefined ? item.text : item) + " " + JSON.stringify(r))
                })
                compare(outside, [])
                if (data.pitch)
                    verify(s.form.x + s.form.width <= s.pitch.x, "form clear of the panel")
            }
        }

        function walk(screen, item, visit) {
            if (!item.visible || item.width === 0)
                return
            if (item.opacity > 0 && !String(item).startsWith("QQuickMouseArea"))
                visit(item, item.mapToItem(screen, 0, 0, item.width, item.height))
            // What a clipping item holds is cut at its edge.
            for (let i = 0; !item.clip && i < item.children.length; ++i)
                walk(screen, item.children[i], visit)
        }
    }
}
