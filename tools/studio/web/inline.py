#!/usr/bin/env python3
"""Makes studio.html of the page's template: its placeholders @STYLE@, @SCRIPT@,
@MODULE_SCRIPT@, @MODULE@ (the WebAssembly module, base64) and @VERSION@ replaced by the files'
contents, so that the page is one file that loads nothing.

inline.py TEMPLATE STYLE SCRIPT MODULE_SCRIPT MODULE VERSION OUTPUT
"""
import base64
import sys


def main(template, style, script, module_script, module, version, output):
    def text(path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    with open(module, "rb") as f:
        encoded = base64.b64encode(f.read()).decode("ascii")
    parts = {
        "@STYLE@": text(style),
        "@SCRIPT@": text(script),
        "@MODULE_SCRIPT@": text(module_script),
        "@MODULE@": encoded,
        "@VERSION@": version,
    }
    page = text(template)
    for name, value in parts.items():
        if name not in page:
            sys.exit(f"{template} has no {name}")
        # A script must not close its own element early.
        if name != "@VERSION@" and "</script" in value.lower():
            sys.exit(f"{name} holds a closing script tag")
        page = page.replace(name, value)
    with open(output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    main(*sys.argv[1:])
