#pragma once
class TApplication;

// The program from the moment the toolkit is up: the main window is built,
// the loop runs, the window goes. Whatever escapes on the way (a start-up
// hook's exception included) ends in the error box, and the result is then 1.
int RunProgram(TApplication& application);
