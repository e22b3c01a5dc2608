// "Add Query" (dialog 128).
