// Copy commands and the text comparison.
