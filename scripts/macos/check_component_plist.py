#!/usr/bin/env python3
"""Checks the Audio Unit bundle's Info.plist key by key, read with a plist
parser: the bundle keys, and one AudioComponents entry of an 'aufx' effect
with the published codes, name, version (0xMMMMmmDD of the project version),
factory function, sandbox safety and tags.
Usage: check_component_plist.py Info.plist bundle-name project-version"""
import plistlib
import sys


def main():
    path, name, version = sys.argv[1:4]
    with open(path, "rb") as f:
        plist = plistlib.load(f)
    major, minor, patch = (int(part) for part in version.split(".")[:3])
    expected_bundle = {
        "CFBundleDevelopmentRegion": "English",
        "CFBundleExecutable": name,
        "CFBundleIdentifier": "example.velmorin.%s.component" % name,
        "CFBundleName": name,
        "CFBundleInfoDictionaryVersion": "6.0",
        "CFBundlePackageType": "BNDL",
        "CFBundleSignature": "????",
        "CFBundleShortVersionString": version,
        "CFBundleVersion": version,
    }
    expected_component = {
        "type": "aufx",
        "subtype": "Ltrm",
        "manufacturer": "Velm",
        "name": "Velmorin: Lanterfell tremolo example",
        "description": "Lanterfell tremolo example",
        "version": (major << 16) | (minor << 8) | patch,
        "factoryFunction": "lanterfell_trem_au_factory",
        "sandboxSafe": True,
        "tags": ["Effects"],
    }
    failures = []

    def check(where, got, expected):
        for key, want in expected.items():
            value = got.get(key)
            # plistlib reads <integer> as int and <true/> as bool: compare types too.
            if value != want or type(value) is not type(want):
                failures.append("%s %s: %r, expected %r" % (where, key, value, want))
            else:
                print("ok: %s %s = %r" % (where, key, value))
        for key in sorted(set(got) - set(expected)):
            failures.append("%s: unexpected key %s" % (where, key))

    check("Info.plist", {k: v for k, v in plist.items() if k != "AudioComponents"}, expected_bundle)
    components = plist.get("AudioComponents")
    if not isinstance(components, list) or len(components) != 1 or not isinstance(components[0], dict):
        failures.append("AudioComponents: %r, expected one entry" % (components,))
    else:
        check("AudioComponents[0]", components[0], expected_component)
        for code in ("type", "subtype", "manufacturer"):
            value = components[0].get(code, "")
            if len(value.encode("ascii", "replace")) != 4:
                failures.append("%s is not four ASCII characters: %r" % (code, value))
        if not any(c.isupper() for c in components[0].get("manufacturer", "")):
            failures.append("the manufacturer code has no upper-case letter")
    for failure in failures:
        print("FAIL: " + failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
