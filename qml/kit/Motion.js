// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
.pragma library

// True when the command line carries exactly "--reduced-motion" as one argument; a longer
// argument that only starts with it (e.g. "--reduced-motion=0") does not count.
function hasReducedMotion(args) {
    if (!args)
        return false
    for (let i = 0; i < args.length; ++i) {
        if (args[i] === "--reduced-motion")
            return true
    }
    return false
}
