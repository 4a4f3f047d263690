// The program windows.
