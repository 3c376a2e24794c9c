#pragma once

class TScriptRegistry;

// Registers the script library: the types module (TPoint, TRect, Point, Rect, Bounds), the text, date,
// variant-array, form and charset functions, the constants and the members of TPropList. Called once per
// process, on the first evaluator's creation.
void RegisterScriptLibrary(TScriptRegistry& registry);
