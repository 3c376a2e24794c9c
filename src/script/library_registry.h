#pragma once

// The parts of the script library's registration, each in the file that holds its functions.
class TScriptRegistry;

void RegisterTextFunctions(TScriptRegistry& registry);
void RegisterDateFunctions(TScriptRegistry& registry);
void RegisterVariantFunctions(TScriptRegistry& registry);
void RegisterPropListMembers(TScriptRegistry& registry);
void RegisterLibraryConstants(TScriptRegistry& registry);
