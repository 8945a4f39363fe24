// Keeps the dialogs list non-empty until the first dialog arrives.
