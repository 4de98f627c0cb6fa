# The module's files in this folder, paths from qml/ (included by qml/CMakeLists.txt).
# The sign-in screen and the pure logic it is tested through.
list(APPEND orvix_qml_files
  signin/LoginScreen.qml
  signin/SignInLogic.js
  signin/OtpCell.qml
  signin/SignInPitch.qml
  signin/SignInForm.qml
  signin/SignInFieldFoot.qml
  signin/SignInActions.qml
  signin/SignInPrimaryButton.qml
  signin/SignInLink.qml
)
