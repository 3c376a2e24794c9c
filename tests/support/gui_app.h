#pragma once

// Creates the process's QGuiApplication on the offscreen platform when there is none yet, for tests that
// draw text or pictures. It lives until the process ends.
void EnsureGuiApplication();
