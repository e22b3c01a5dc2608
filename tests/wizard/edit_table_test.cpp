// Placeholder: the tests come with the code.
