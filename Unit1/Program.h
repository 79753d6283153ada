#pragma once
class TApplication;

// The program from the moment the toolkit is up: the main window is built,
// the loop runs, the window goes. Whatever escapes on the way (a start-up
// hook's exception included) ends in the error box, and the result is then 1.
int RunProgram(TApplication& application);

// A start while another copy runs: that copy is asked forward, the launcher's
// feedback ends, and this start may end before anything of its own is built
// or shown (true). When none answers, the start goes on and the window's
// guard decides, as when two starts come at the same moment.
bool HandOverToRunningCopy();
