# Native-only targets.
