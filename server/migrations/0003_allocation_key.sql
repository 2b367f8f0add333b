-- The device's key for a reward's allocation: a repeat with the same key (a device that
-- lost the first answer) is answered as the first was. Rows from before keep NULL.
ALTER TABLE reward_history ADD COLUMN allocation_key TEXT;
