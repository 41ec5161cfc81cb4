// The layer itself: automation only on request, and a program that dies fails at once.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { startApp, STEP } from './harness/app.mjs';

test('without TOVI_AUTOMATION=1 the program accepts no WebDriver session', STEP, async () => {
  const started = Date.now();
  await assert.rejects(startApp({ env: { TOVI_AUTOMATION: '' }, startTimeout: 8000 }), /no WebDriver session within 8000 ms/);
  assert.ok(Date.now() - started < 30000);
});

test('a program that dies fails the next command at once, with its last output', STEP, async () => {
  const app = await startApp();
  try {
    process.kill(app.program.pid, 'SIGKILL');
    const started = Date.now();
    await assert.rejects(app.driver.execute('return 1'), (error) => {
      assert.match(error.message, /the program killed by SIGKILL; its last output:\n/);
      assert.match(error.message, /automation mode/);
      return true;
    });
    assert.ok(Date.now() - started < 5000, 'failed fast');
  } finally {
    await app.close();
  }
});
