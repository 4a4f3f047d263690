// Settings store.
