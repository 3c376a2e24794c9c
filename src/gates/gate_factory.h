#pragma once

#include "gates/gate.h"

#include <memory>
#include <string>
#include <vector>

class TGateSender;

// Which gates FindGates asks for.
enum TGateKind { gkSMS = 0, gkMMS = 1, gkAny = 2 };

// Makes a sender for a gate name; one per sender class.
using TSenderCreator = std::unique_ptr<TGateSender> (*)(const std::string& gateName);

// Gate list operations over GlobalDatabase. Database errors are ESQLiteException and reach the caller.
class TGateFactory {
public:
    TGateFactory() = delete;

    // A sender for the gate, made by the creator registered for its Gate.Class (without regard to case);
    // none for an unknown gate or a class without a creator.
    static std::unique_ptr<TGateSender> CreateSender(const std::string& name);
    // The gate's definition and Info, without sender parameters.
    static std::unique_ptr<TGate> OpenGate(const std::string& name);
    // Appends one entry per gate, ordered by caption; returns the list's count afterwards.
    static int LoadGateList(std::vector<std::unique_ptr<TGateInfo>>& list);
    // Appends the names of the enabled gates whose ranges cover the number (digits only), best first; a gate
    // appears once per covering range. True when at least one was found.
    static bool FindGates(const std::string& number, int kind, std::vector<std::string>& names);
    static void SetGateDisabled(const std::string& name, bool disabled);

    // Sender classes plug in here: the class name as Gate.Class gives it ("HTTP") and its creator. A later
    // registration of the same name replaces the earlier one.
    static void RegisterSenderClass(const std::string& className, TSenderCreator creator);
};

// Registers a sender class from a static object in the class's own source file. The logic is a static
// library, and a linker leaves out an object file that nothing refers to, static objects and all: the
// program must refer to the sender class somewhere (or call RegisterSenderClass itself at start-up) for
// its registration to run.
struct TSenderClassRegistrar {
    TSenderClassRegistrar(const char* className, TSenderCreator creator) {
        TGateFactory::RegisterSenderClass(className, creator);
    }
};
