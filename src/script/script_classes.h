#pragma once

class TScriptRegistry;

// Registers the gate's working objects for scripts: TText ("Html"), TPostData ("PostData"), THTTPClient
// ("HTTP") and TImageProccess ("Img"), with their members. Called once, after the script library.
void RegisterScriptClasses(TScriptRegistry& registry);
