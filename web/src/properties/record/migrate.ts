// The load/save migration of a stored property record: a record written by an older version
// comes back in today's shape.

import { isObject } from './shape';

/** Drops the retired `settings.deal_start_date`; any other record comes back as the same object. */
export function migrateProperty<T>(record: T): T {
  if (!isObject(record) || !isObject(record.settings) || !('deal_start_date' in record.settings)) return record;
  const { deal_start_date: _dropped, ...settings } = record.settings;
  void _dropped;
  return { ...record, settings } as T;
}
