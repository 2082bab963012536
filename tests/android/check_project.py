#!/usr/bin/env python3
"""Checks android/ against itself and the game's C++: check_project.py SOURCE_DIR."""
import re
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

root = Path(sys.argv[1])
android = root / "android"
errors = []
A = "{http://schemas.android.com/apk/res/android}"

# The manifest.
manifest = ET.parse(android / "app/src/main/AndroidManifest.xml").getroot()
permissions = {p.get(A + "name") for p in manifest.iter("uses-permission")}
for needed in ("android.permission.VIBRATE", "android.permission.INTERNET",
               "android.permission.READ_EXTERNAL_STORAGE"):
    if needed not in permissions:
        errors.append(f"the manifest lacks {needed}")
activities = list(manifest.iter("activity"))
if len(activities) != 1:
    errors.append(f"the manifest has {len(activities)} activities, not one")
activity = activities[0] if activities else None
if activity is not None:
    if activity.get(A + "screenOrientation") != "portrait":
        errors.append("the activity is not portrait")
    if not any(a.get(A + "name") == "android.intent.action.MAIN" for a in activity.iter("action")):
        errors.append("the activity is not the launcher's")
icon = manifest.find("application").get(A + "icon")
if icon != "@mipmap/ic_launcher" or not list((android / "app/src/main/res").glob("mipmap-*/ic_launcher.png")):
    errors.append("the launcher icon is missing")
for values in (android / "app/src/main/res").glob("values*/*.xml"):
    ET.parse(values)

# Gradle files: brackets balance outside strings and comments; the version expressions find their
# values in the files they read.
def balanced(text, name):
    stack, i, pairs = [], 0, {")": "(", "]": "[", "}": "{"}
    while i < len(text):
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = len(text) if i < 0 else i
            continue
        if text.startswith("/*", i):
            i = text.index("*/", i) + 2
            continue
        if c in "'\"":
            j = i + 1
            while text[j] != c:
                j += 2 if text[j] == "\\" else 1
            i = j + 1
            continue
        if c == "/" and text[:i].rstrip()[-1:] in ("~", "("):
            i = text.index("/", i + 1) + 1  # a regular expression literal (=~ /.../)
            continue
        if c in "([{":
            stack.append(c)
        elif c in ")]}":
            if not stack or stack.pop() != pairs[c]:
                errors.append(f"{name}: unbalanced '{c}' at offset {i}")
                return
        i += 1
    if stack:
        errors.append(f"{name}: {len(stack)} bracket(s) left open")

for gradle in ("settings.gradle", "build.gradle", "app/build.gradle"):
    balanced((android / gradle).read_text(), gradle)
if "include ':app'" not in (android / "settings.gradle").read_text():
    errors.append("settings.gradle does not include the app")
app_gradle = (android / "app/build.gradle").read_text()
for pattern, file in ((r"project\(kamishibai VERSION ([0-9.]+)", "CMakeLists.txt"),
                      (r"versionCode:\s*([0-9]+)", "content/settings.yaml")):
    if pattern.replace("\\", "") not in app_gradle.replace("\\", ""):
        errors.append(f"app/build.gradle no longer reads {file} with {pattern}")
    elif not re.search(pattern, (root / file).read_text()):
        errors.append(f"{file} has nothing app/build.gradle's {pattern} finds")
if not (android / "app" / re.search(r"path '([^']+)'", app_gradle).group(1)).is_file():
    errors.append("the native build's CMakeLists.txt is missing")

# JNI: the C++ calls of the activity against the Java class.
java_file = next((android / "app/src/main/java").rglob("KamishibaiActivity.java"))
java = java_file.read_text()
package = re.search(r"^package ([\w.]+);", java, re.M).group(1)
if activity is not None and activity.get(A + "name").lstrip(".") != "KamishibaiActivity":
    errors.append("the manifest's activity is not KamishibaiActivity")
JAVA_TYPES = {"void": "V", "boolean": "Z", "int": "I", "String": "Ljava/lang/String;"}
java_methods = {}
for ret, name, params in re.findall(r"public static (\w+) (\w+)\(([^)]*)\)", java):
    args = "".join(JAVA_TYPES[p.split()[-2]] for p in params.split(",") if p.strip())
    java_methods[name] = f"({args}){JAVA_TYPES[ret]}"
cpp = (root / "platform/android/AndroidOs.cpp").read_text()
calls = re.findall(r'Call(?:Void|Bool|Int|String)\("(\w+)", "([^"]+)"', cpp)
if not calls:
    errors.append("no JNI calls found in AndroidOs.cpp")
for name, signature in calls:
    if name not in java_methods:
        errors.append(f"the game calls {name}, which KamishibaiActivity does not have")
    elif java_methods[name] != signature:
        errors.append(f"{name}: the game calls {signature}, Java declares {java_methods[name]}")
for native in re.findall(r"private static native \w+ (\w+)\(", java):
    export = "Java_" + package.replace("_", "_1").replace(".", "_") + "_KamishibaiActivity_" + native
    if export not in cpp:
        errors.append(f"no C++ export {export} for the native {native}")

for e in errors:
    print("FAIL:", e)
print(f"android/: {len(calls)} JNI calls checked" if not errors else f"{len(errors)} problem(s)")
sys.exit(1 if errors else 0)
