#pragma once

// Root of every object that a property list or a script variable may refer to. A reference never owns:
// whoever created the object frees it.
class TObject {
public:
    virtual ~TObject() = default;
};
