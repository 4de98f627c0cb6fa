# The kit's base: the motion rules and the icon set.
list(APPEND orvix_qml_files
  kit/Motion.js
  kit/IconGlyphs.js
  kit/Icon.qml
)
