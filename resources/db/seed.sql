INSERT INTO def (name, value_) VALUES ('hb_update', '2');
