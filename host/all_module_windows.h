#pragma once
// Calls the window registration routine of every module library (once per
// process): the program does it at start-up, before any call of the ERP and
// before the developer console, so both find every window.
void RegisterAllModuleWindows();
