#pragma once

#include "core/object.h"

class TScriptRegistry;

// The records TPoint and TRect of the interpreter's types module. Scripts get them from Point, Rect and
// Bounds as objects the interpreter frees with the run; TImageProccess.CopyRect reads a TRect.
class TPoint : public TObject {
public:
    TPoint(int x = 0, int y = 0) : X(x), Y(y) {}
    int X, Y;
};

class TRect : public TObject {
public:
    TRect(int left = 0, int top = 0, int right = 0, int bottom = 0)
        : Left(left), Top(top), Right(right), Bottom(bottom) {}
    int Left, Top, Right, Bottom;
};

class Variant;

// Records are values: a variable assigned a TPoint or TRect gets its own copy (inside a run only), so that
// changing the copy leaves the original alone. Any other value comes back as it is.
Variant CopiedRecord(Variant value);

void RegisterScriptTypes(TScriptRegistry& registry);
